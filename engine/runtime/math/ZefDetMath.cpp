#include "engine/runtime/math/ZefDetMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

// Every function works in double precision and rounds once to float. The double arithmetic is
// plain IEEE (the build forbids contraction into fused multiply-adds), the constants are hex
// literals of the exactly rounded values, and the polynomials are truncated Taylor series whose
// first omitted term is far below a float's half unit, so the rounded result is the same
// everywhere and within one unit in the last place of the exact value.

namespace {

// pi/2 in three parts for the argument reduction of moderate angles: the first two carry 33
// significant bits each, so k times either is exact for k below 2^20.
constexpr double kPiOver2Part1 = 0x1.921fb544p+0;
constexpr double kPiOver2Part2 = 0x1.0b4611a6p-34;
constexpr double kPiOver2Part3 = 0x1.3198a2e037073p-69;
constexpr double kPiOver2 = 0x1.921fb54442d18p+0;
constexpr double kPiOver2Low = 0x1.1a62633145c07p-54; // pi/2 - kPiOver2
constexpr double kDetMathPi = 0x1.921fb54442d18p+1;
constexpr double kPiLow = 0x1.1a62633145c07p-53;
constexpr double kPiOver4 = 0x1.921fb54442d18p-1;
constexpr double kThreePiOver4 = 0x1.2d97c7f3321d2p+1;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kInvLn2 = 0x1.71547652b82fep+0;
// ln 2 in two parts; the first has 32 significant bits, so k times it is exact for |k| < 2^21.
constexpr double kLn2High = 0x1.62e42ffp-1;
constexpr double kLn2Low = -0x1.718432a1b0e26p-35;
constexpr double kSqrt2 = 0x1.6a09e667f3bcdp+0;
// Adding and subtracting 1.5 x 2^52 rounds a double below 2^51 to the nearest integer.
constexpr double kRoundMagic = 0x1.8p52;

// The first 256 bits of the binary fraction of 2/pi, most significant first, for reducing angles
// of 2^20 and more. A float angle is at most 2^128, which needs bits up to about 200.
constexpr uint32_t kTwoOverPiBits[] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                       0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};

float NaN()
{
    return std::numeric_limits<float>::quiet_NaN();
}

float Infinity()
{
    return std::numeric_limits<float>::infinity();
}

// Rounds to float; magnitudes that round past the largest float become infinities.
float NarrowToFloat(double v)
{
    constexpr double kOverflow = 0x1.ffffffp127; // halfway from the largest float to 2^128
    if (v >= kOverflow)
        return Infinity();
    if (v <= -kOverflow)
        return -Infinity();
    return float(v);
}

double RoundToInteger(double v)
{
    return (v + kRoundMagic) - kRoundMagic;
}

// 2^k for -1022 <= k <= 1023.
double PowerOfTwo(int k)
{
    return std::bit_cast<double>(uint64_t(k + 1023) << 52);
}

// The 32 bits of 2/pi starting at bit `first` (bit 1 has the weight 1/2); bits before bit 1 are 0.
uint32_t TwoOverPiWord(int first)
{
    uint32_t word = 0;
    for (int i = first; i < first + 32; ++i) {
        uint32_t bit = 0;
        if (i >= 1) {
            const int index = i - 1;
            bit = (kTwoOverPiBits[index >> 5] >> (31 - (index & 31))) & 1u;
        }
        word = (word << 1) | bit;
    }
    return word;
}

// x = q pi/2 + r with |r| about pi/4 at most; returns q mod 4.
int ReduceQuarterTurns(float x, double& r)
{
    const double xd = x;
    if (std::fabs(xd) <= kPiOver4) {
        r = xd;
        return 0;
    }
    if (std::fabs(xd) < 0x1p20) {
        const double k = RoundToInteger(xd * kTwoOverPi);
        r = ((xd - k * kPiOver2Part1) - k * kPiOver2Part2) - k * kPiOver2Part3;
        return int(int64_t(k) & 3);
    }
    // Large angles, exactly (Payne and Hanek): with |x| = m 2^e (m a 24-bit integer), the bits of
    // 2/pi worth 2^(2-e) and more only add multiples of 4 quarter turns, so 96 bits from there on
    // give x 2/pi modulo 4 with about 70 bits after the point.
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const uint64_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
    const int exponent = int((bits >> 23) & 0xFFu) - 150;
    const int first = exponent - 1;
    __extension__ using U128 = unsigned __int128;
    __extension__ using S128 = __int128;
    const U128 window =
        (U128(TwoOverPiWord(first)) << 64) | (U128(TwoOverPiWord(first + 32)) << 32) | U128(TwoOverPiWord(first + 64));
    const U128 product = window * mantissa; // x 2/pi = product / 2^94, modulo 4
    int quarter = int(product >> 94) & 3;
    S128 fraction = S128(product & ((U128(1) << 94) - 1));
    if (fraction >> 93) { // at least half a quarter turn: round to the next one
        fraction -= S128(1) << 94;
        ++quarter;
    }
    r = double(fraction) * 0x1p-94 * kPiOver2;
    if (x < 0) {
        r = -r;
        quarter = -quarter;
    }
    return quarter & 3;
}

// sin r and cos r for |r| <= pi/4 + a little; the first omitted terms are below 2^-58.
double SinKernel(double r)
{
    const double r2 = r * r;
    const double p = -0x1.5555555555555p-3 +
                     r2 * (0x1.1111111111111p-7 +
                           r2 * (-0x1.a01a01a01a01ap-13 +
                                 r2 * (0x1.71de3a556c734p-19 +
                                       r2 * (-0x1.ae64567f544e4p-26 +
                                             r2 * (0x1.6124613a86d09p-33 +
                                                   r2 * (-0x1.ae7f3e733b81fp-41 + r2 * 0x1.952c77030ad4ap-49))))));
    return r + r * r2 * p;
}

double CosKernel(double r)
{
    const double r2 = r * r;
    const double p =
        -0x1p-1 + r2 * (0x1.5555555555555p-5 +
                        r2 * (-0x1.6c16c16c16c17p-10 +
                              r2 * (0x1.a01a01a01a01ap-16 +
                                    r2 * (-0x1.27e4fb7789f5cp-22 +
                                          r2 * (0x1.1eed8eff8d898p-29 +
                                                r2 * (-0x1.93974a8c07c9dp-37 + r2 * 0x1.ae7f3e733b81fp-45))))));
    return 1.0 + r2 * p;
}

void SinCosDouble(float x, double& sine, double& cosine)
{
    double r;
    const int quarter = ReduceQuarterTurns(x, r);
    const double s = SinKernel(r);
    const double c = CosKernel(r);
    switch (quarter) {
    case 0:
        sine = s;
        cosine = c;
        break;
    case 1:
        sine = c;
        cosine = -s;
        break;
    case 2:
        sine = -s;
        cosine = -c;
        break;
    default:
        sine = -c;
        cosine = s;
        break;
    }
}

// atan t for t >= 0 (infinity included). Three halvings, atan t = 2 atan(t / (1 + sqrt(1 + t^2))),
// bring t below tan(pi/32), where eight terms of the series suffice.
double AtanCore(double t)
{
    const bool inverted = t > 1.0;
    if (inverted)
        t = 1.0 / t;
    for (int i = 0; i < 3; ++i)
        t = t / (1.0 + std::sqrt(1.0 + t * t));
    const double t2 = t * t;
    const double p =
        -0x1.5555555555555p-2 +
        t2 * (0x1.999999999999ap-3 +
              t2 * (-0x1.2492492492492p-3 +
                    t2 * (0x1.c71c71c71c71cp-4 +
                          t2 * (-0x1.745d1745d1746p-4 + t2 * (0x1.3b13b13b13b14p-4 + t2 * -0x1.1111111111111p-4)))));
    const double a = 8.0 * (t + t * t2 * p);
    return inverted ? (kPiOver2 - a) + kPiOver2Low : a;
}

// e^z for |z| <= 200: z = k ln 2 + r with |r| <= ln 2 / 2, then the series of e^r to r^14.
double ExpCore(double z)
{
    const double k = RoundToInteger(z * kInvLn2);
    const double r = (z - k * kLn2High) - k * kLn2Low;
    const double p =
        1.0 +
        r * (1.0 + r * (0x1p-1 +
                        r * (0x1.5555555555555p-3 +
                             r * (0x1.5555555555555p-5 +
                                  r * (0x1.1111111111111p-7 +
                                       r * (0x1.6c16c16c16c17p-10 +
                                            r * (0x1.a01a01a01a01ap-13 +
                                                 r * (0x1.a01a01a01a01ap-16 +
                                                      r * (0x1.71de3a556c734p-19 +
                                                           r * (0x1.27e4fb7789f5cp-22 +
                                                                r * (0x1.ae64567f544e4p-26 +
                                                                     r * (0x1.1eed8eff8d898p-29 +
                                                                          r * (0x1.6124613a86d09p-33 +
                                                                               r * 0x1.93974a8c07c9dp-37)))))))))))));
    return p * PowerOfTwo(int(k));
}

// ln v for a positive, finite, normal double: v = m 2^e with m in [sqrt(1/2), sqrt(2)), and
// ln m = 2 atanh s with s = (m - 1) / (m + 1), |s| < 0.172.
double LogCore(double v)
{
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    int exponent = int((bits >> 52) & 0x7FF) - 1023;
    double m = std::bit_cast<double>((bits & 0xFFFFFFFFFFFFFull) | (uint64_t(1023) << 52));
    if (m > kSqrt2) {
        m *= 0.5;
        ++exponent;
    }
    const double s = (m - 1.0) / (m + 1.0);
    const double s2 = s * s;
    const double p =
        0x1.5555555555555p-2 +
        s2 * (0x1.999999999999ap-3 +
              s2 * (0x1.2492492492492p-3 +
                    s2 * (0x1.c71c71c71c71cp-4 +
                          s2 * (0x1.745d1745d1746p-4 +
                                s2 * (0x1.3b13b13b13b14p-4 +
                                      s2 * (0x1.1111111111111p-4 +
                                            s2 * (0x1.e1e1e1e1e1e1ep-5 +
                                                  s2 * (0x1.af286bca1af28p-5 +
                                                        s2 * (0x1.8618618618618p-5 + s2 * 0x1.642c8590b2164p-5)))))))));
    const double lnM = 2.0 * s + 2.0 * s * s2 * p;
    const double e = exponent;
    return e * kLn2High + (e * kLn2Low + lnM);
}

// 0 for a float that is no integer, 1 for an odd integer, 2 for an even one (infinities count as
// even: they are no odd integer).
int IntegerKind(float y)
{
    const float a = std::fabs(y);
    if (!(a < 0x1p24f))
        return 2;
    const int64_t n = int64_t(a);
    if (float(n) != a)
        return 0;
    return (n & 1) ? 1 : 2;
}

} // namespace

void ZefDetSinCos(float x, float& sine, float& cosine)
{
    if (!std::isfinite(x)) {
        sine = cosine = NaN();
        return;
    }
    double s, c;
    SinCosDouble(x, s, c);
    sine = float(s);
    cosine = float(c);
}

float ZefDetSin(float x)
{
    if (!std::isfinite(x))
        return NaN();
    double r;
    const int quarter = ReduceQuarterTurns(x, r);
    const double v = (quarter & 1) ? CosKernel(r) : SinKernel(r);
    return float(quarter & 2 ? -v : v);
}

float ZefDetCos(float x)
{
    if (!std::isfinite(x))
        return NaN();
    double r;
    const int quarter = ReduceQuarterTurns(x, r);
    const double v = (quarter & 1) ? SinKernel(r) : CosKernel(r);
    return float((quarter + 1) & 2 ? -v : v);
}

float ZefDetTan(float x)
{
    if (!std::isfinite(x))
        return NaN();
    double s, c;
    SinCosDouble(x, s, c);
    return float(s / c); // |c| stays above 1e-9 for every float angle
}

float ZefDetAtan(float x)
{
    if (std::isnan(x))
        return NaN();
    const float a = float(AtanCore(std::fabs(double(x))));
    return std::signbit(x) ? -a : a;
}

float ZefDetAtan2(float y, float x)
{
    if (std::isnan(x) || std::isnan(y))
        return NaN();
    const double ay = std::fabs(double(y));
    const double ax = std::fabs(double(x));
    const bool xNegative = std::signbit(x);
    double a;
    if (std::isinf(ay) && std::isinf(ax))
        a = xNegative ? kThreePiOver4 : kPiOver4;
    else if (ay == 0.0)
        a = xNegative ? kDetMathPi : 0.0;
    else if (ax == 0.0 || std::isinf(ay))
        a = kPiOver2;
    else if (std::isinf(ax))
        a = xNegative ? kDetMathPi : 0.0;
    else {
        a = ay <= ax ? AtanCore(ay / ax) : (kPiOver2 - AtanCore(ax / ay)) + kPiOver2Low;
        if (xNegative)
            a = (kDetMathPi - a) + kPiLow;
    }
    const float result = float(a);
    return std::signbit(y) ? -result : result;
}

float ZefDetAsin(float x)
{
    if (std::isnan(x) || std::fabs(x) > 1.0f)
        return NaN();
    const double ax = std::fabs(double(x));
    const double c = std::sqrt((1.0 - ax) * (1.0 + ax));
    const float a = float(c == 0.0 ? kPiOver2 : AtanCore(ax / c));
    return std::signbit(x) ? -a : a;
}

float ZefDetAcos(float x)
{
    if (std::isnan(x) || std::fabs(x) > 1.0f)
        return NaN();
    const double xd = x;
    const double c = std::sqrt((1.0 - xd) * (1.0 + xd));
    const double ax = std::fabs(xd);
    double a = ax == 0.0 ? kPiOver2 : AtanCore(c / ax);
    if (xd < 0.0)
        a = (kDetMathPi - a) + kPiLow;
    return float(a);
}

float ZefDetExp(float x)
{
    if (std::isnan(x))
        return NaN();
    if (x > 100.0f)
        return Infinity();
    if (x < -110.0f)
        return 0.0f;
    return NarrowToFloat(ExpCore(x));
}

float ZefDetLog(float x)
{
    if (std::isnan(x) || x < 0.0f)
        return NaN();
    if (x == 0.0f)
        return -Infinity();
    if (std::isinf(x))
        return x;
    return float(LogCore(x));
}

float ZefDetPow(float x, float y)
{
    if (y == 0.0f || x == 1.0f)
        return 1.0f;
    if (std::isnan(x) || std::isnan(y))
        return NaN();
    const int kind = IntegerKind(y);
    const bool oddPower = kind == 1;
    if (x == 0.0f) {
        const bool negative = std::signbit(x) && oddPower;
        if (y < 0.0f)
            return negative ? -Infinity() : Infinity();
        return negative ? -0.0f : 0.0f;
    }
    if (std::isinf(y)) {
        const float ax = std::fabs(x);
        if (ax == 1.0f)
            return 1.0f;
        return (ax > 1.0f) == (y > 0.0f) ? Infinity() : 0.0f;
    }
    if (std::isinf(x)) {
        const bool negative = x < 0.0f && oddPower;
        if (y < 0.0f)
            return negative ? -0.0f : 0.0f;
        return negative ? -Infinity() : Infinity();
    }
    if (x < 0.0f && kind == 0)
        return NaN();
    const double z = double(y) * LogCore(std::fabs(double(x)));
    float magnitude;
    if (z > 200.0)
        magnitude = Infinity();
    else if (z < -200.0)
        magnitude = 0.0f;
    else
        magnitude = NarrowToFloat(ExpCore(z));
    return x < 0.0f && oddPower ? -magnitude : magnitude;
}
