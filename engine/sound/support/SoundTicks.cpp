#include "engine/sound/support/SoundTicks.h"

#include <cmath>

int64_t SoundSecondsToTicks(float seconds, uint64_t frequency)
{
    float ticks = seconds * float(frequency);
    if (ticks != ticks)
        return 0;
    if (ticks >= 9.2233715e18f)
        return INT64_MAX;
    if (ticks <= -9.2233715e18f)
        return INT64_MIN;
    return int64_t(ticks);
}

float SoundCentsToRatio(int32_t cents)
{
    return std::exp2(float(cents) / 1200.0f);
}
