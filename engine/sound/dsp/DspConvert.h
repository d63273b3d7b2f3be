#pragma once
// The sound runtime's float-to-integer conversion: subtract 0.5, round to nearest with ties to
// even, add 1 when the result is negative. That is truncation toward zero except at exact
// integers (3.0 gives 2). Not-a-number gives 0 and values beyond the 32-bit range saturate, so
// hostile parameters never reach an undefined conversion.
#include <cmath>
#include <cstdint>

inline int32_t DspFastToInt(float x)
{
    if (!(x == x))
        return 0;
    const float y = x - 0.5f;
    if (y >= 2147483520.0f)
        return INT32_MAX;
    if (y <= -2147483648.0f)
        return INT32_MIN;
    int32_t r = static_cast<int32_t>(std::nearbyint(y));
    if (r < 0)
        r += 1;
    return r;
}

// k rounded up to a multiple of four.
inline uint32_t DspUp4(uint32_t k)
{
    return (k + 3u) & ~3u;
}

// A float parameter that must be finite: not-a-number or an infinity takes the fallback.
inline float DspFinite(float x, float fallback)
{
    return std::isfinite(x) ? x : fallback;
}

// Clamps a float parameter into [lo, hi]; not-a-number takes lo.
inline float DspClamp(float x, float lo, float hi)
{
    if (!(x >= lo))
        return lo;
    return x > hi ? hi : x;
}
