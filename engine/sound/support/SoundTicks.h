#pragma once
// Unit conversions of the runtime. Seconds to runtime clock ticks: seconds x frequency in single precision, truncated
// toward zero, saturated beyond the 64-bit range (a NaN gives 0).
#include <cstdint>

int64_t SoundSecondsToTicks(float seconds, uint64_t frequency);
// 2^(cents / 1200): the pitch ratio the banks store for a pitch in cents.
float SoundCentsToRatio(int32_t cents);
// Millibels and linear gains: 0 gain is -10000 mB (and below -9999 mB is 0 gain); otherwise
// 2000 x log10(gain) truncated toward zero, at least -10000, and 10^(mB / 2000).
int32_t SoundGainToMillibels(float gain);
float SoundMillibelsToGain(int32_t millibels);
