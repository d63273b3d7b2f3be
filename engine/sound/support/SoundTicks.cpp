/*
 * Converts units in single precision, checking ranges before the integer casts, which are
 * undefined for NaN or values that do not fit.
 */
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

int32_t SoundGainToMillibels(float gain)
{
    // Negated so that NaN also counts as silence.
    if (!(gain > 0.0f))
        return -10000;
    float millibels = 2000.0f * std::log10(gain);
    if (millibels <= -10000.0f)
        return -10000;
    if (millibels >= 2.0e9f)
        return 2000000000;
    // A gain of 0.5 gives about -602.06, cut to -602.
    return int32_t(millibels);
}

float SoundMillibelsToGain(int32_t millibels)
{
    if (millibels < -9999)
        return 0.0f;
    return std::pow(10.0f, float(millibels) / 2000.0f);
}
