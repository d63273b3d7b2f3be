#pragma once
#include <cstdint>

// Monotonic time for frame timing and profiling. Game logic never reads it:
// logic time comes from the task manager's 20 ms ticks.
uint64_t PlatMonotonicMicroseconds();
uint64_t PlatMonotonicMilliseconds();
// Wall-clock time in microseconds since the Unix epoch (GUID stamps, file times).
uint64_t PlatRealtimeMicroseconds();
