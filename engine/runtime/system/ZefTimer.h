#pragma once
// The engine's high-resolution timer over the platform's monotonic clock. Game logic never
// reads it: logic time comes from the 20 ms ticks.
#include <cstdint>

// Milliseconds since the first call (which answers 0).
int64_t ZefGetTimeMs();
// The raw counter and its frequency in counts per second.
uint64_t ZefGetTicks();
uint64_t ZefGetTickFrequency();
// Microseconds since a counter value taken with ZefGetTicks.
uint64_t ZefElapsedMicroseconds(uint64_t startTicks);
// Gives the calling thread's time away for at least that many milliseconds.
void ZefSleepMilliseconds(uint32_t milliseconds);
