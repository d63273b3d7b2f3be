#pragma once
// Seconds to runtime clock ticks: seconds x frequency in single precision, truncated toward zero,
// saturated beyond the 64-bit range (a NaN gives 0).
#include <cstdint>

int64_t SoundSecondsToTicks(float seconds, uint64_t frequency);
// 2^(cents / 1200): the pitch ratio the banks store for a pitch in cents.
float SoundCentsToRatio(int32_t cents);
