#pragma once
#include <cstddef>
#include <cstdint>

// Monotonic time for frame timing and profiling. Game logic never reads it:
// logic time comes from the task manager's 20 ms ticks.
uint64_t PlatMonotonicMicroseconds();
uint64_t PlatMonotonicMilliseconds();
// The CPU time of the whole process, every thread counted (a software GL's threads draw for it),
// for the frame statistics.
uint64_t PlatProcessCpuMicroseconds();
// Wall-clock time in microseconds since the Unix epoch (GUID stamps, file times).
uint64_t PlatRealtimeMicroseconds();
// The current UTC time as the C library's asctime text, "Sat Dec 12 16:54:38 2026\n"; false
// (and text untouched) when it cannot be formed or text has fewer than 26 bytes.
bool PlatUtcTimeText(char* text, size_t size);
// The local calendar time (the user's time zone) for texts people read, such as a log's start
// line; false (and the fields untouched) when it cannot be had.
struct PlatCalendarTime
{
    int Year, Month, Day; // month 1 to 12, day 1 to 31
    int Hour, Minute, Second;
};
bool PlatLocalCalendarTime(PlatCalendarTime* out);
// Lets the thread sleep (a waiting loop that has nothing to do until outside input arrives).
void PlatSleepMilliseconds(uint32_t milliseconds);
// The same to the microsecond (resting between frames); the system may wake it a little late.
void PlatSleepMicroseconds(uint64_t microseconds);
