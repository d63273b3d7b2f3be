/*
 * Computes a channel's value at a given time. Times beyond the end keys go to ValueOutside when
 * that side's infinity is not constant, and it extrapolates or folds the time back into the key
 * range. Other times go to ValueWithin, which finds the two neighbouring keys and passes their
 * control points to the Hermite or the weighted segment. Keys must be in ascending time order,
 * since the search is binary. A weighted segment writes to the channel's flags, so evaluation is
 * not read-only.
 */
#include "engine/scene/animation/ZefAnimCurve.h"

#include "engine/scene/animation/XAnimChannel.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/animation/ZefPolynomialRoots.h"

#include <cmath>

namespace {
constexpr float kOneThird = 0.33333334f;
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr float kFourThirds = 4.0f / 3.0f;
// The slope of a tangent that has no time extent.
constexpr float kSteepSlope = 5729578.0f;
constexpr float kEpsilon = 1.0f / 8388608.0f;

float TimeOf(const XAnimKey& key)
{
    return ZefHalfToFloat(key.Time);
}
float ValueOf(const XAnimKey& key)
{
    return ZefHalfToFloat(key.Value);
}

// Power form of the cubic Bezier curve with control values (a, b, c, d).
void PowerForm(float a, float b, float c, float d, float* out)
{
    out[3] = d - 3.0f * c + 3.0f * b - a;
    out[2] = 3.0f * (c - 2.0f * b + a);
    out[1] = 3.0f * (b - a);
    out[0] = a;
}

// A vertical tangent gets a very large finite slope instead of a division by zero.
float Slope(float dy, float dx)
{
    return dx == 0.0f ? kSteepSlope : dy / dx;
}

// Tangents count only by their slope here, not by their length. The coefficients make the cubic
// leave y0 with slope m1 and reach y3 with slope m2. From (0, 0) to (1, 1) with flat tangents, c3
// is -2 and c2 is 3, so x = 0.5 gives 0.5. The length must not be zero, which holds because
// ValueWithin calls this only for x strictly between two keys.
float HermiteSegment(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, float x)
{
    const float m1 = Slope(y1 - y0, x1 - x0);
    const float m2 = Slope(y3 - y2, x3 - x2);
    const float length = x3 - x0;
    const float rise = y3 - y0;
    const float c3 = (length * m2 + length * m1 - 2.0f * rise) / (length * length * length);
    const float c2 = (3.0f * rise - 2.0f * length * m1 - length * m2) / (length * length);
    const float u = x - x0;
    return ((c3 * u + c2) * u + m1) * u + y0;
}

// Keeps the normalised inner abscissae of a weighted segment such that time never runs backwards.
void ConstrainAbscissae(float* p1, float* p2)
{
    if (*p1 < 0.0f)
        *p1 = 0.0f;
    if (*p2 > 1.0f)
        *p2 = 1.0f;
    // Time runs backwards only when an inner abscissa leaves [0, 1]: p1 above 1, or p2 below 0
    // (q2 = 1 - p2 above 1).
    if (!(*p1 > 1.0f || *p2 < 0.0f))
        return;
    float q2 = 1.0f - *p2;
    if (*p1 < 0.0f)
        *p1 = 0.0f;
    if (q2 < 0.0f)
        q2 = 0.0f;
    // The sum is the discriminant of the time curve's derivative, up to a constant factor. When it
    // is positive the derivative has two real roots and time can turn back between them.
    if ((*p1 > 1.0f || q2 > 1.0f) && kEpsilon + (*p1 * (*p1 + q2 - 2.0f) + q2 * (q2 - 2.0f) + 1.0f) > 0.0f) {
        if (kEpsilon + *p1 < kFourThirds) {
            // For a fixed p1 the discriminant is a quadratic in q2, and lower and upper are its
            // roots; q2 is moved just inside them. With p1 = 1.2 and q2 = 0.9 the roots are about
            // 0.054 and 0.746, so q2 drops to about 0.746.
            const float g = *p1 - 2.0f;
            const float r = *p1 - 1.0f;
            const float discriminant = g * g - 4.0f * r * r;
            const float w = discriminant > 0.0f ? std::sqrt(discriminant) : 0.0f;
            const float upper = (w - g) / 2.0f;
            const float lower = (-g - w) / 2.0f;
            if (kEpsilon + q2 > upper)
                q2 = upper - kEpsilon;
            else if (q2 < kEpsilon + lower)
                q2 = kEpsilon + lower;
        } else {
            *p1 = kFourThirds - kEpsilon;
            // At p1 = 4/3 the two roots meet at q2 = 1/3, so a larger p1 has no valid q2 and both
            // are set just below that point.
            q2 = kOneThird - kEpsilon;
        }
    }
    *p2 = 1.0f - q2;
}

// Solves the time cubic for the curve parameter t, then evaluates the value cubic at that t.
// Abscissae are normalised to the segment, so time runs from 0 to 1.
float WeightedSegment(XAnimChannelRecord& channel, float x0, float y0, float x1, float y1, float x2, float y2, float x3,
                      float y3, float x)
{
    const float length = x3 - x0;
    if (length == 0.0f)
        return y0;
    const float p1Given = (x1 - x0) / length;
    const float p2Given = (x2 - x0) / length;
    // Inner abscissae at exactly one and two thirds make the time cubic equal to t itself. The
    // flag describes the last weighted segment evaluated, not the whole channel.
    if (p1Given == kOneThird && p2Given == kTwoThirds)
        channel.Flags |= kAnimChannelLinear;
    else
        channel.Flags &= uint8_t(~kAnimChannelLinear);

    float p1 = p1Given;
    float p2 = p2Given;
    ConstrainAbscissae(&p1, &p2);
    // The control value moves in proportion to its abscissa, which keeps the tangent's direction.
    // If p1 goes from 2 to 4/3, a rise of 4 becomes 8/3.
    if (p1 != p1Given && p1Given != 0.0f)
        y1 = y0 + (y1 - y0) * p1 / p1Given;
    if (p2 != p2Given && p2Given != 1.0f)
        y2 = y3 - (y3 - y2) * (1.0f - p2) / (1.0f - p2Given);

    float timePolynomial[4];
    float valuePolynomial[4];
    PowerForm(0.0f, p1, p2, 1.0f, timePolynomial);
    PowerForm(y0, y1, y2, y3, valuePolynomial);
    const float s = x == x0 ? 0.0f : (x == x3 ? 1.0f : (x - x0) / (x3 - x0));
    // Subtracting the wanted time turns "time equals s" into a root search on [0, 1].
    timePolynomial[0] -= s;
    float roots[kMaxPolynomialRoots];
    const int found = ZefFindPolynomialRoots(timePolynomial, 3, 0.0f, 1.0f, roots);
    const float t = found == 1 ? roots[0] : 0.0f;
    return ZefEvaluatePolynomial(valuePolynomial, 3, t);
}

// The curve at a time within its keys (or at their ends).
float ValueWithin(XAnimChannelRecord& channel, float x)
{
    const XAnimKey* keys = channel.Keys.data();
    const int count = int(channel.Keys.size());
    if (channel.Has(kAnimChannelStatic))
        return ValueOf(keys[0]);

    // Ends with low at the first key later than x, unless a key lies exactly at x.
    int low = 0;
    // An exact hit returns the key's own value without curve arithmetic. Otherwise the keys at low
    // - 1 and low enclose x, and low at 0 or count means x lies before or after all keys, where
    // the end key holds.
    int high = count - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const float t = TimeOf(keys[middle]);
        if (t == x)
            return ValueOf(keys[middle]);
        if (t < x)
            low = middle + 1;
        else
            high = middle - 1;
    }
    if (low == 0)
        return ValueOf(keys[0]);
    if (low >= count)
        return ValueOf(keys[count - 1]);

    const XAnimKey& from = keys[low - 1];
    const XAnimKey& to = keys[low];
    const float outTime = ZefHalfToFloat(from.OutTime);
    const float outValue = ZefHalfToFloat(from.OutValue);
    // Both parts must be zero for a step; a zero time with a nonzero value is a steep tangent.
    if (outTime == 0.0f && outValue == 0.0f)
        return ValueOf(from); // a step

    const float x0 = TimeOf(from);
    const float y0 = ValueOf(from);
    const float x3 = TimeOf(to);
    const float y3 = ValueOf(to);
    // Keys store tangents at three times the control point's offset, so an out-time of 3 puts the
    // inner point 1 after the key.
    const float x1 = x0 + outTime * kOneThird;
    const float y1 = y0 + outValue * kOneThird;
    const float x2 = x3 - ZefHalfToFloat(to.InTime) * kOneThird;
    const float y2 = y3 - ZefHalfToFloat(to.InValue) * kOneThird;
    if (channel.Has(kAnimChannelWeighted))
        return WeightedSegment(channel, x0, y0, x1, y1, x2, y2, x3, y3, x);
    return HermiteSegment(x0, y0, x1, y1, x2, y2, x3, y3, x);
}

// The curve before its first key (after = false) or after its last key.
float ValueOutside(XAnimChannelRecord& channel, float x, bool after)
{
    const XAnimKey& first = channel.Keys.front();
    const XAnimKey& last = channel.Keys.back();
    const float t0 = TimeOf(first);
    const float t1 = TimeOf(last);
    const float range = t1 - t0;
    // A single key, or keys all at one time, leave no period to repeat and would make the division
    // by range fail.
    if (range == 0.0f)
        return ValueOf(first);

    const uint32_t mode = after ? channel.GetPostInfinity() : channel.GetPreInfinity();
    switch (mode) {
    case kInfinityLinear: {
        if (after) {
            // Continues along the end key's tangent; without a time extent there is no slope, so
            // the key's value holds.
            const float c = ZefHalfToFloat(last.OutTime);
            return c == 0.0f ? ValueOf(last) : ValueOf(last) + ZefHalfToFloat(last.OutValue) * (x - t1) / c;
        }
        const float a = ZefHalfToFloat(first.InTime);
        return a == 0.0f ? ValueOf(first) : ValueOf(first) - ZefHalfToFloat(first.InValue) * (t0 - x) / a;
    }
    case kInfinityCycle:
    case kInfinityCycleRelative:
    case kInfinityOscillate: {
        // Splits the distance into whole periods and a remainder. For keys from 0 to 10 and x =
        // 23, y is 1.3, so f is 3 and cycles is 2. Before the first key y is negative, hence the
        // fabs calls.
        const float y = after ? (x - t1) / range : (x - t0) / range;
        float whole = 0.0f;
        const float fraction = std::modf(y, &whole);
        const float f = std::fabs(fraction) * range;
        const float cycles = std::fabs(whole) + 1.0f;
        if (mode == kInfinityOscillate) {
            const bool even = std::fmod(cycles, 2.0f) == 0.0f;
            // Every other period runs backwards. With keys from 0 to 10, x = 13 reads time 7, x =
            // 23 reads 3 and x = -3 reads 3.
            return ValueWithin(channel, (after == even) ? t0 + f : t1 - f);
        }
        const float value = ValueWithin(channel, after ? t0 + f : t1 - f);
        if (mode == kInfinityCycle)
            return value;
        // Each period entered shifts the curve by its total rise, so the repeats join without a
        // jump; x = 23 above adds the rise twice.
        const float offset = (ValueOf(last) - ValueOf(first)) * cycles;
        return after ? value + offset : value - offset;
    }
    default:
        // Constant, and a curve without a valid rule: the end key holds.
        return ValueOf(after ? last : first);
    }
}
} // namespace

float ZefEvaluateAnimChannel(XAnimChannelRecord& channel, float time)
{
    if (channel.Keys.empty())
        return 0.0f;
    // Constant infinity needs no branch of its own, because ValueWithin already holds the end
    // keys.
    if (channel.GetPreInfinity() != kInfinityConstant && time < TimeOf(channel.Keys.front()))
        return ValueOutside(channel, time, false);
    if (channel.GetPostInfinity() != kInfinityConstant && time > TimeOf(channel.Keys.back()))
        return ValueOutside(channel, time, true);
    return ValueWithin(channel, time);
}
