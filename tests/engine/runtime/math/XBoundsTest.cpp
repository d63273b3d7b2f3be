/*
 * Checks bounding spheres and boxes: joining, converting one into the other, transforming, and
 * building from float and 16-bit points. Much of it concerns empty bounds, which are a negative
 * radius for a sphere and an inverted box for a box, and which must pass through each conversion
 * as empty.
 */
#include "engine/runtime/math/XBoundBox.h"
#include "engine/runtime/math/XBoundSphere.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XMatrix43.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>

namespace {

void ExpectSphere(const XBoundSphere& s, XVector3 centre, float radius, float tolerance = 1e-6f)
{
    EXPECT_TRUE(s.Centre.IsNear(centre, tolerance)) << s.Centre.x << " " << s.Centre.y << " " << s.Centre.z;
    EXPECT_NEAR(s.Radius, radius, tolerance);
}

// Compares without a tolerance, so the inputs are chosen to give exact float results.
void ExpectBox(const XBoundBox& b, XVector3 min, XVector3 max)
{
    EXPECT_EQ(b.Min, min);
    EXPECT_EQ(b.Max, max);
}

} // namespace

TEST(XBoundSphere, UnionCases)
{
    struct Case
    {
        const char* name;
        XBoundSphere a, b;
        XVector3 centre;
        float radius;
    };
    // In the second case the spheres cover y from -1 to 1 and from 3 to 9. The union runs from -1
    // to 9, giving centre 4 and radius 5. An empty operand's centre must not affect the result,
    // hence the far-off 9s.
    const Case cases[] = {
        {"apart", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {2, 0, 0}, 3},
        {"apart, different sizes", {{0, 0, 0}, 1}, {{0, 6, 0}, 3}, {0, 4, 0}, 5},
        {"b inside a", {{0, 0, 0}, 5}, {{1, 1, 0}, 1}, {0, 0, 0}, 5},
        {"a inside b", {{1, 1, 0}, 1}, {{0, 0, 0}, 5}, {0, 0, 0}, 5},
        {"same centre", {{2, 2, 2}, 1}, {{2, 2, 2}, 3}, {2, 2, 2}, 3},
        {"a empty", {{9, 9, 9}, -1}, {{1, 2, 3}, 2}, {1, 2, 3}, 2},
        {"b empty", {{1, 2, 3}, 2}, {{9, 9, 9}, -1}, {1, 2, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XBoundSphere u;
        u.Union(c.a, c.b);
        ExpectSphere(u, c.centre, c.radius);
        // The target may be an operand.
        XBoundSphere self = c.a;
        self.Union(self, c.b);
        ExpectSphere(self, c.centre, c.radius);
    }
    XBoundSphere both;
    both.Union({{0, 0, 0}, -1}, {{0, 0, 0}, -1});
    EXPECT_TRUE(both.IsEmpty());
}

TEST(XBoundSphere, FromBoxAndBack)
{
    XBoundBox box;
    // The half sizes are 1, 2 and 2, so the sphere through the corners has radius sqrt(1 + 4 + 4)
    // = 3.
    box.Set(-1, -2, -2, 1, 2, 2);
    XBoundSphere s;
    s.FromBox(box);
    ExpectSphere(s, {0, 0, 0}, 3);

    s.FromBox(XBoundBox::Empty);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.Radius, -1.0f);

    XBoundBox around;
    around.FromSphere({{1, 2, 3}, 0.5f});
    ExpectBox(around, {0.5f, 1.5f, 2.5f}, {1.5f, 2.5f, 3.5f});
    around.FromSphere({{1, 2, 3}, -1});
    EXPECT_EQ(std::memcmp(&around, &XBoundBox::Empty, sizeof around), 0);
}

TEST(XBoundSphere, TransformScalesRadiusOnlyForClearScale)
{
    struct Case
    {
        const char* name;
        float scale;
        float radius;
    };
    // A scale very close to 1 moves the centre but leaves the radius as it was, so 1.004 gives
    // centre 11.004 and radius still 1.
    const Case cases[] = {
        {"uniform 2 doubles", 2.0f, 2.0f},
        {"1.004 keeps", 1.004f, 1.0f},
        {"0.5 halves", 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMatrix43 m;
        m.SetScale(c.scale, c.scale, c.scale);
        m.Translate(10, 0, 0);
        XBoundSphere s;
        s.Transform43({{1, 0, 0}, 1}, m);
        ExpectSphere(s, {10 + c.scale, 0, 0}, c.radius, 1e-5f);

        // The same transform as a 4x4 matrix must treat the radius in the same way.
        XMatrix4 m4;
        m4.FromMatrix43(m);
        XBoundSphere s4;
        s4.Transform4({{1, 0, 0}, 1}, m4);
        ExpectSphere(s4, {10 + c.scale, 0, 0}, c.radius, 1e-5f);
    }
    // Largest row wins for a non-uniform scale.
    XMatrix43 m;
    m.SetScale(1, 3, 2);
    XBoundSphere s;
    s.Transform43({{0, 0, 0}, 1}, m);
    EXPECT_NEAR(s.Radius, 3.0f, 1e-6f);
}

TEST(XBoundBox, FromPoints)
{
    const XVector3 points[] = {{1, -2, 3}, {-1, 5, 0}, {0, 0, 7}};
    XBoundBox box;
    box.FromPoints(points, 3);
    ExpectBox(box, {-1, -2, 0}, {1, 5, 7});

    // Points here are four floats apart and the fourth is skipped. Reading it by mistake would
    // bring 99 or -99 into the box.
    const float points4[] = {1, -2, 3, 99, -1, 5, 0, -99};
    box.FromPoints4(points4, 2);
    ExpectBox(box, {-1, -2, 0}, {1, 5, 3});

    box.FromPoints(points, 0);
    EXPECT_TRUE(box.IsEmpty());
    ExpectBox(box, {FLT_MAX, FLT_MAX, FLT_MAX}, {-FLT_MAX, -FLT_MAX, -FLT_MAX});
}

TEST(XBoundBox, FromShortPointsDecodesLikeTheQuantisedSets)
{
    // Each value is multiplied by its axis scale and divided by 32768: 16384 * 2 / 32768 = 1. The
    // largest positive value, 32767, stays just short of the full scale.
    const int16_t points[] = {16384, -32768, 0, -16384, 32767, 8192};
    XBoundBox box;
    box.FromShortPoints(points, 2, {2, 4, 8});
    ExpectBox(box, {-1, -4, 0}, {1, 32767.0f * 4 / 32768, 2});

    // A negative scale flips the axis; the box stays in order.
    box.FromShortPoints(points, 2, {-2, 4, 8});
    ExpectBox(box, {-1, -4, 0}, {1, 32767.0f * 4 / 32768, 2});

    // The shift divides by a power of two: 384 / 2^8 = 1.5.
    const int16_t fixed[] = {384, -256, 0};
    box.FromShortPointsShift(fixed, 1, 8);
    ExpectBox(box, {1.5f, -1.0f, 0}, {1.5f, -1.0f, 0});

    // Shifts from data outside the usual range stay defined.
    box.FromShortPointsShift(fixed, 1, 40);
    EXPECT_FALSE(box.IsEmpty());
    box.FromShortPointsShift(fixed, 1, -3);
    // A negative shift multiplies instead: 384 * 2^3 = 3072.
    ExpectBox(box, {3072, -2048, 0}, {3072, -2048, 0});

    box.FromShortPointsShift(nullptr, 0, 8);
    EXPECT_TRUE(box.IsEmpty());
}
