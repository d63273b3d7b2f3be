/*
 * Turns the system clocks into whole microsecond counts, forms calendar time, and puts threads to
 * sleep. The clock readers share one helper and differ only in the clock they pass. The calendar
 * functions use the reentrant C conversions, so threads share no static result buffer.
 */
#include "engine/platform/time/PlatClock.h"

#include <cstdio>
#include <time.h>

static uint64_t ReadClockMicroseconds(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    // 2 s and 5,999 ns give 2,000,005: whatever is below a microsecond is dropped.
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

uint64_t PlatMonotonicMicroseconds()
{
    return ReadClockMicroseconds(CLOCK_MONOTONIC);
}
uint64_t PlatMonotonicMilliseconds()
{
    return ReadClockMicroseconds(CLOCK_MONOTONIC) / 1000u;
}
uint64_t PlatProcessCpuMicroseconds()
{
    return ReadClockMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
}
uint64_t PlatRealtimeMicroseconds()
{
    return ReadClockMicroseconds(CLOCK_REALTIME);
}

bool PlatUtcTimeText(char* text, size_t size)
{
    time_t now = time(nullptr);
    struct tm utc = {};
    char when[32];
    if (size < 26 || !gmtime_r(&now, &utc) || !asctime_r(&utc, when))
        return false;
    snprintf(text, size, "%s", when);
    return true;
}

bool PlatLocalCalendarTime(PlatCalendarTime* out)
{
    time_t now = time(nullptr);
    struct tm local = {};
    if (out == nullptr || !localtime_r(&now, &local))
        return false;
    *out = PlatCalendarTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                            local.tm_hour,        local.tm_min,     local.tm_sec};
    return true;
}

void PlatSleepMilliseconds(uint32_t milliseconds)
{
    PlatSleepMicroseconds(uint64_t(milliseconds) * 1000u);
}

void PlatSleepMicroseconds(uint64_t microseconds)
{
    timespec ts{};
    ts.tv_sec = time_t(microseconds / 1000000u);
    ts.tv_nsec = long(microseconds % 1000000u) * 1000L;
    // An interrupted sleep writes the time left back into ts, so the loop sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0) {
    }
}
