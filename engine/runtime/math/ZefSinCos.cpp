#include "engine/runtime/math/ZefSinCos.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Polynomials on [0, pi/2], evaluated in the order given (determinism across machines).
float SinPoly(float t)
{
    const float t2 = t * t;
    return t * (1.0f + t2 * (0.00761f * t2 - 0.16605f));
}

float CosPoly(float t)
{
    const float t2 = t * t;
    return 1.0f + t2 * (0.03705f * t2 - 0.4967f);
}

} // namespace

void ZefSinCos(float& sine, float angle, float& cosine)
{
    const float units = (angle + 3.1415927f) * 10430.378f;
    if (std::isnan(units)) {
        sine = cosine = std::numeric_limits<float>::quiet_NaN();
        return;
    }
    // Truncate toward zero and keep the low 16 bits. Values beyond 64-bit range are multiples of
    // 65,536 anyway, so they count as 0; this keeps huge angles defined instead of overflowing.
    uint32_t u = 0;
    if (std::fabs(units) < 9.2e18f)
        u = uint32_t(uint64_t(int64_t(units)) & 0xFFFFu);

    const bool positive = (u & 0x8000u) != 0;
    const uint32_t b = positive ? u - 0x8000u : 0x8000u - u;
    float s, c;
    if (b <= 0x3FFFu) {
        const float t = float(b) * 9.58738e-5f;
        s = SinPoly(t);
        c = CosPoly(t);
    } else {
        const float t = float(b - 0x4000u) * 9.58738e-5f;
        s = CosPoly(t);
        c = -SinPoly(t);
    }
    sine = positive ? s : -s;
    cosine = c;
}
