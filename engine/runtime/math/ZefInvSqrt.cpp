#include "engine/runtime/math/ZefInvSqrt.h"

#include <array>
#include <cfloat>
#include <cmath>

namespace {

// Square root usable at compile time on every compiler: Newton steps in double, which land
// within an ulp of the double root, far inside the rounding step of the float it becomes.
constexpr float ConstSqrtf(float value)
{
    const double v = value;
    double r = v > 1.0 ? v : 1.0;
    for (int i = 0; i < 64; ++i)
        r = 0.5 * (r + v / r);
    return float(r);
}

constexpr std::array<uint8_t, 128> BuildInvSqrtTable()
{
    std::array<uint8_t, 128> table{};
    for (uint32_t i = 0; i < 128; ++i) {
        const float v = std::bit_cast<float>((i | 0x1F80u) << 17);
        const float r = 1.0f / ConstSqrtf(v);
        // Rounded by adding 8192 to the bits, then bits 15-22 (the top mantissa byte).
        table[i] = uint8_t(((std::bit_cast<uint32_t>(r) + 8192u) >> 15) & 0xFFu);
    }
    // v = 1 gives exactly 1; the guess exponent expects a mantissa just below it.
    table[64] = 255;
    return table;
}

} // namespace

constinit const std::array<uint8_t, 128> gZefInvSqrtTable = BuildInvSqrtTable();

float ZefInvSqrt(float x)
{
    if (!(x >= FLT_MIN) || !(x <= FLT_MAX))
        return 1.0f / std::sqrt(x);
    float y = ZefInvSqrtGuess(x);
    y = y * (3.0f - x * y * y) / 2.0f;
    y = y * (3.0f - x * y * y) / 2.0f;
    return y;
}

float ZefSqrt(float x)
{
    return std::sqrt(x);
}
