#pragma once
// The 16-bit floating-point form of animation keys: bit 15 sign, bits 10-14 exponent (bias 15),
// bits 0-9 mantissa. Unlike IEEE half precision there are no denormals, infinities or
// not-a-numbers: every pattern but the two zeros is a normal number, exponent 0 included
// (2^-15 up) and exponent 31 included (2^16 up, to just below 2^17).
#include <bit>
#include <cstdint>

// Keys are decoded as curves are evaluated: both conversions are inline.
constexpr int kHalfExponentShift = 112; // single bias 127 less half bias 15
constexpr uint16_t kHalfLargestMagnitude = 0x7FFF;

// Low 15 bits zero: +0.0; otherwise the same sign, exponent + 112, mantissa shifted left by 13.
inline float ZefHalfToFloat(uint16_t half)
{
    if ((half & 0x7FFF) == 0)
        return 0.0f;
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    const uint32_t exponent = uint32_t((half >> 10) & 0x1F) + kHalfExponentShift;
    const uint32_t mantissa = uint32_t(half & 0x3FF) << 13;
    return std::bit_cast<float>(sign | (exponent << 23) | mantissa);
}

// Sign copied, exponent - 112, the top 10 mantissa bits (truncated, never rounded). Zero and
// magnitudes below 2^-15 encode as 0; magnitudes from 2^17 up (infinity too) are clamped to
// the largest pattern of their sign; a not-a-number encodes as 0.
inline uint16_t ZefFloatToHalf(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if ((bits & 0x7FFFFFFF) == 0)
        return 0;
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int singleExponent = int((bits >> 23) & 0xFF);
    const uint32_t singleMantissa = bits & 0x7FFFFF;
    if (singleExponent == 0xFF && singleMantissa != 0)
        return 0; // not a number: nothing to keep
    const int exponent = singleExponent - kHalfExponentShift;
    if (exponent < 0)
        return 0;
    // A value too large for five exponent bits keeps its sign at the largest magnitude.
    if (exponent > 31)
        return uint16_t(sign | kHalfLargestMagnitude);
    return uint16_t(sign | (uint16_t(exponent) << 10) | uint16_t(singleMantissa >> 13));
}
