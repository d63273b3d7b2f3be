#include "engine/scene/animation/ZefHalfFloat.h"

#include <bit>

namespace {
constexpr int kExponentShift = 112; // single bias 127 less half bias 15
constexpr uint16_t kLargestMagnitude = 0x7FFF;
} // namespace

float ZefHalfToFloat(uint16_t half)
{
    if ((half & 0x7FFF) == 0)
        return 0.0f;
    const uint32_t sign = uint32_t(half & 0x8000) << 16;
    const uint32_t exponent = uint32_t((half >> 10) & 0x1F) + kExponentShift;
    const uint32_t mantissa = uint32_t(half & 0x3FF) << 13;
    return std::bit_cast<float>(sign | (exponent << 23) | mantissa);
}

uint16_t ZefFloatToHalf(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    if ((bits & 0x7FFFFFFF) == 0)
        return 0;
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000);
    const int singleExponent = int((bits >> 23) & 0xFF);
    const uint32_t singleMantissa = bits & 0x7FFFFF;
    if (singleExponent == 0xFF && singleMantissa != 0)
        return 0; // not a number: nothing to keep
    const int exponent = singleExponent - kExponentShift;
    if (exponent < 0)
        return 0;
    // A value too large for five exponent bits keeps its sign at the largest magnitude.
    if (exponent > 31)
        return uint16_t(sign | kLargestMagnitude);
    return uint16_t(sign | (uint16_t(exponent) << 10) | uint16_t(singleMantissa >> 13));
}
