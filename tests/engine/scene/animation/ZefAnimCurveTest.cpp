// Channel values: steps, Hermite and weighted segments, exact key times, and every infinity rule.
#include "tests/engine/scene/animation/AnimationTestSupport.h"

#include "engine/scene/animation/ZefAnimCurve.h"
#include "engine/scene/animation/ZefPolynomialRoots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

// Keys at 0, 1, 2 with values 0, 4, 8 and tangents that make the segments curve.
XAnimChannelRecord Ramp(uint32_t pre, uint32_t post)
{
    // The last four arguments of Key are the in-tangent and then the out-tangent, each as a time
    // and a value step. A segment uses the out-tangent of its first key and the in-tangent of its
    // second, so 0 to 1 leaves with slope 1 and arrives with slope 2, while 1 to 2 leaves with
    // slope 6 and arrives with slope 3.
    return Channel({Key(0, 0, 1, 1, 1, 1), Key(1, 4, 1, 2, 1, 6), Key(2, 8, 1, 3, 1, 2)}, 0, pre, post);
}

// Takes the channel by value because an evaluation can write the linear mark into it; the copy
// lets the const curves below be evaluated and stay as they are.
float At(XAnimChannelRecord channel, float time)
{
    return ZefEvaluateAnimChannel(channel, time);
}

struct CurveCase
{
    const char* Name;
    XAnimChannelRecord Curve;
    float Time;
    // A function rather than a number, so a case can get its expectation by evaluating a curve at
    // the matching time inside its key range, when the test runs.
    std::function<float()> Expected;
};

class CurveValue : public ::testing::TestWithParam<CurveCase>
{
};

TEST_P(CurveValue, IsAsExpected)
{
    XAnimChannelRecord curve = GetParam().Curve;
    EXPECT_NEAR(ZefEvaluateAnimChannel(curve, GetParam().Time), GetParam().Expected(), 1e-5f);
}

// Keys given without tangents make a step: the value stays 0 right up to time 1 and is 10 from
// there.
const XAnimChannelRecord kStep = Channel({Key(0, 0), Key(1, 10)});
const XAnimChannelRecord kHermite = Channel({Key(0, 0, 1, 1, 1, 1), Key(1, 1, 1, 1, 1, 1)});
// The keys span 1 to 3, so one cycle lasts 2 and raises the value by 3 - 2 = 1. As the first key
// is not at 0, wrapping has to count from that key: 4.0 goes back by 2 and lands on the key at 2,
// value 5.
const XAnimChannelRecord kCycleFromOne =
    Channel({Key(1, 2, 1, 1, 1, 1), Key(2, 5, 1, 0, 1, 0), Key(3, 3, 1, -1, 1, -1)}, 0, kInfinityCycle, kInfinityCycle);
XAnimChannelRecord WithInfinity(XAnimChannelRecord channel, uint32_t pre, uint32_t post)
{
    channel.SetInfinity(pre, post);
    return channel;
}

// Outside the keys a time is first mapped back into their range. Cycling over 1 to 3 takes 6.5 to
// 2.5 after two periods, so the relative form adds the rise of 1 twice; 0.5 moves forward one
// period to 2.5 and loses it once. Oscillating over 0 to 2 mirrors on odd passes: 2.5 becomes 4 -
// 2.5 = 1.5, 4.5 runs forward again as 0.5, and -0.5 mirrors to 0.5.
INSTANTIATE_TEST_SUITE_P(
    Table, CurveValue,
    ::testing::Values(
        CurveCase{"NoKeysIsZero", Channel({}), 3.0f, [] { return 0.0f; }},
        CurveCase{"StepHoldsTheEarlierKey", kStep, 0.5f, [] { return 0.0f; }},
        CurveCase{"StepHoldsUpToTheNextKey", kStep, 0.999f, [] { return 0.0f; }},
        CurveCase{"StepReachesTheNextKeyOnTime", kStep, 1.0f, [] { return 10.0f; }},
        CurveCase{"HermiteAtHalf", kHermite, 0.5f, [] { return 0.5f; }},
        CurveCase{"HermiteMatchesTheCubic", Ramp(kInfinityConstant, kInfinityConstant), 0.25f,
                  [] {
                      // Slopes 1 and 2 over one unit from 0 to 4: c3 = 1 + 2 - 8, c2 = 12 - 2 - 2.
                      return -5.0f * 0.015625f + 8.0f * 0.0625f + 0.25f;
                  }},
        CurveCase{"ExactKeyTime", Ramp(kInfinityConstant, kInfinityConstant), 1.0f, [] { return 4.0f; }},
        CurveCase{"StaticIsTheFirstValue", Channel({Key(0, 7), Key(1, 9)}, kAnimChannelStatic), 0.5f,
                  [] { return 7.0f; }},
        CurveCase{"ConstantBefore", Ramp(kInfinityConstant, kInfinityConstant), -3.0f, [] { return 0.0f; }},
        CurveCase{"ConstantAfter", Ramp(kInfinityConstant, kInfinityConstant), 30.0f, [] { return 8.0f; }},
        CurveCase{"LinearAfterFollowsTheOutTangent", Ramp(kInfinityConstant, kInfinityLinear), 4.0f,
                  [] { return 8.0f + 2.0f * 2.0f; }},
        CurveCase{"LinearBeforeFollowsTheInTangent", Ramp(kInfinityLinear, kInfinityConstant), -1.0f,
                  [] { return -1.0f; }},
        CurveCase{"CycleAfter", kCycleFromOne, 4.0f, [] { return 5.0f; }},
        CurveCase{"CycleAfterBetweenKeys", kCycleFromOne, 4.5f, [] { return At(kCycleFromOne, 2.5f); }},
        CurveCase{"CycleBefore", kCycleFromOne, 0.25f, [] { return At(kCycleFromOne, 2.25f); }},
        CurveCase{"CycleRelativeAddsTheRiseOnce",
                  WithInfinity(kCycleFromOne, kInfinityCycleRelative, kInfinityCycleRelative), 4.0f,
                  [] { return 5.0f + (3.0f - 2.0f); }},
        CurveCase{"CycleRelativeAddsTheRiseTwice",
                  WithInfinity(kCycleFromOne, kInfinityCycleRelative, kInfinityCycleRelative), 6.5f,
                  [] { return At(kCycleFromOne, 2.5f) + 2.0f; }},
        CurveCase{"CycleRelativeBeforeSubtracts",
                  WithInfinity(kCycleFromOne, kInfinityCycleRelative, kInfinityCycleRelative), 0.5f,
                  [] { return At(kCycleFromOne, 2.5f) - 1.0f; }},
        CurveCase{"OscillateOnceBack", Ramp(kInfinityOscillate, kInfinityOscillate), 2.5f,
                  [] { return At(Ramp(kInfinityConstant, kInfinityConstant), 1.5f); }},
        CurveCase{"OscillateForwardAgain", Ramp(kInfinityOscillate, kInfinityOscillate), 4.5f,
                  [] { return At(Ramp(kInfinityConstant, kInfinityConstant), 0.5f); }},
        CurveCase{"OscillateBefore", Ramp(kInfinityOscillate, kInfinityOscillate), -0.5f,
                  [] { return At(Ramp(kInfinityConstant, kInfinityConstant), 0.5f); }},
        CurveCase{"InvalidAfterHoldsTheLastKey", WithInfinity(kCycleFromOne, kInfinityInvalid, kInfinityInvalid), 7.5f,
                  [] { return 3.0f; }},
        CurveCase{"InvalidBeforeHoldsTheFirstKey", WithInfinity(kCycleFromOne, kInfinityInvalid, kInfinityInvalid),
                  0.5f, [] { return 2.0f; }},
        CurveCase{"SingleKeyOutside", Channel({Key(2, 6)}, 0, kInfinityCycle, kInfinityOscillate), 9.0f,
                  [] { return 6.0f; }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(WeightedCurve, LinearTangentsMarkTheSegmentLinear)
{
    // A weighted control point lies a third of the tangent away from its key: (0, 0) + (3, 3) / 3
    // = (1, 1) and (3, 3) - (3, 3) / 3 = (2, 2). Both are on the straight line between the keys.
    XAnimChannelRecord curve = Channel({Key(0, 0, 0, 0, 3, 3), Key(3, 3, 3, 3, 0, 0)}, kAnimChannelWeighted);
    EXPECT_FLOAT_EQ(ZefEvaluateAnimChannel(curve, 1.5f), 1.5f);
    EXPECT_TRUE(curve.Has(kAnimChannelLinear));
    // Other tangents clear the mark again.
    curve.Keys[0] = Key(0, 0, 0, 0, 1, 3);
    // Run for its effect on the mark, not for the value. The out-tangent (1, 3) puts the first
    // control point at (1/3, 1), off the line, and the evaluation has to notice that the keys
    // changed since the last one.
    ZefEvaluateAnimChannel(curve, 1.5f);
    EXPECT_FALSE(curve.Has(kAnimChannelLinear));
}

// The Bezier curve in (time, value) solved in double precision by bisection.
double ReferenceBezier(double x0, double x1, double x2, double x3, double y0, double y1, double y2, double y3, double x)
{
    auto bezier = [](double a, double b, double c, double d, double t) {
        const double u = 1.0 - t;
        return u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d;
    };
    double lo = 0.0, hi = 1.0;
    // Bisection needs the time polynomial to rise with t, so this reference suits only monotonic
    // control times. 200 halvings are more than a double can resolve, which leaves the parameter
    // as exact as the type allows.
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (bezier(x0, x1, x2, x3, mid) < x ? lo : hi) = mid;
    }
    return bezier(y0, y1, y2, y3, 0.5 * (lo + hi));
}

TEST(WeightedCurve, FollowsTheBezierCurveInTimeAndValue)
{
    // Out-tangent (1, 6) on the first key, in-tangent (2, 0) on the second: a monotonic time
    // curve with control times 0, 1/3, 7/3, 3.
    XAnimChannelRecord curve = Channel({Key(0, 0, 0, 0, 1, 6), Key(3, 3, 2, 0, 0, 0)}, kAnimChannelWeighted);
    for (float x : {0.1f, 0.5f, 1.0f, 1.7f, 2.5f, 2.9f}) {
        // The control values follow the same thirds as the times: 0, 0 + 6 / 3 = 2, 3 - 0 / 3 = 3,
        // and 3.
        const double expected = ReferenceBezier(0, 1.0 / 3, 3 - 2.0 / 3, 3, 0, 2, 3, 3, x);
        EXPECT_NEAR(ZefEvaluateAnimChannel(curve, x), expected, 2e-4) << "at " << x;
    }
    EXPECT_FALSE(curve.Has(kAnimChannelLinear));
}

TEST(WeightedCurve, TangentsThatWouldRunTimeBackwardsAreConstrained)
{
    // Tangents reaching past the other key would make time run backwards inside the segment;
    // the inner control points are pulled back so that every time has one value, inside the
    // hull of the constrained control values (0, 4/3, 2/3, 1).
    XAnimChannelRecord curve = Channel({Key(0, 0, 0, 0, 6, 6), Key(1, 1, 6, 6, 0, 0)}, kAnimChannelWeighted);
    for (int i = 1; i < 10; ++i) {
        const float value = ZefEvaluateAnimChannel(curve, float(i) / 10.0f);
        EXPECT_GT(value, 0.0f) << "at " << i;
        // The largest constrained control value is 4/3, about 1.3333, and a Bezier curve stays
        // within the hull of its control values; 1.34 leaves a little room for rounding.
        EXPECT_LT(value, 1.34f) << "at " << i;
    }
}

// An in-tangent that reaches back past the earlier key (p2 = -0.9, between -1 and 0) would make
// time run backwards inside the segment: the curve stays monotonic, never snapping back to the
// first key's value, and inside the hull of its control values.
TEST(WeightedCurve, AnInTangentReachingPastTheEarlierKeyKeepsTheCurveMonotonic)
{
    // p1 = 2.97 / 3 = 0.99; p2 = 1 - 5.7 / 3 = -0.9. Control values 0, 0.3, 0.7, 1.
    XAnimChannelRecord curve =
        Channel({Key(0, 0, 0, 0, 2.97f, 0.9f), Key(1, 1, 5.7f, 0.9f, 0, 0)}, kAnimChannelWeighted);
    // Starts at the first key's value so that the first sample is held to the same rule. A later
    // sample falling back to 0 would break both the bound and the order.
    float previous = 0.0f;
    for (int i = 1; i < 100; ++i) {
        const float x = float(i) / 100.0f;
        const float value = ZefEvaluateAnimChannel(curve, x);
        EXPECT_GT(value, 0.0f) << "at " << x;
        EXPECT_GE(value, previous) << "at " << x;
        EXPECT_LE(value, 1.0f) << "at " << x;
        previous = value;
    }
}

struct RootCase
{
    const char* Name;
    // Constant term first: {-0.25, 1, 0, 0} stands for t - 0.25.
    float Coefficients[4];
    // May be higher than the true degree: the Linear case passes 3 with zero square and cubic
    // terms, so the finder has to cope with a leading coefficient of 0.
    int Degree;
    std::vector<float> Roots;
};

class PolynomialRoots : public ::testing::TestWithParam<RootCase>
{
};

TEST_P(PolynomialRoots, AreFoundInTheUnitInterval)
{
    float roots[kMaxPolynomialRoots];
    const int count = ZefFindPolynomialRoots(GetParam().Coefficients, GetParam().Degree, 0.0f, 1.0f, roots);
    // An assertion that stops the test, because the loop below indexes the expected roots by the
    // found count. Comparing by position also requires the roots in ascending order.
    ASSERT_EQ(count, int(GetParam().Roots.size()));
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(roots[i], GetParam().Roots[size_t(i)], 1e-5f);
}

// The interval includes its ends: t + t^2 has roots 0 and -1, and the one at 0 counts. The root 2
// of t - 2 lies outside and is left out. For the zero polynomial, where each t would do, the
// answer is no roots at all.
INSTANTIATE_TEST_SUITE_P(Table, PolynomialRoots,
                         ::testing::Values(RootCase{"Linear", {-0.25f, 1, 0, 0}, 3, {0.25f}},
                                           RootCase{"LinearOutside", {-2, 1, 0, 0}, 1, {}},
                                           // (t - 0.2)(t - 0.5)(t - 0.9) = t^3 - 1.6 t^2 + 0.73 t - 0.09
                                           RootCase{"ThreeRoots", {-0.09f, 0.73f, -1.6f, 1}, 3, {0.2f, 0.5f, 0.9f}},
                                           // (t - 0.5)^2 + 0.01: no real root
                                           RootCase{"NoneInside", {0.26f, -1, 1, 0}, 2, {}},
                                           RootCase{"RootAtTheEnd", {0, 1, 1, 0}, 2, {0.0f}},
                                           RootCase{"AllZero", {0, 0, 0, 0}, 3, {}}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
