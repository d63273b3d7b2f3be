/*
 * Checks quaternion rotations against the matrix classes, which serve as the reference. The tests
 * build rotations from one shared table of axes and angles, turn them into matrices and compare
 * element by element within small tolerances. One test goes on to convert back from the matrix,
 * and another runs through all ordered pairs of the table to compare products. Normalising is
 * tested separately on plain numbers.
 */
#include "engine/runtime/math/XQuat.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XVector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

bool Near(const XMatrix3& a, const XMatrix3& b, float tolerance)
{
    // Both sides get a zero translation, so only the nine rotation elements can differ.
    return XMatrix43::IsEqual({a, {}}, {b, {}}, tolerance);
}

// q and -q are the same rotation.
bool SameRotation(const XQuat& a, const XQuat& b, float tolerance)
{
    // For unit quaternions this dot product is the cosine of half the angle between the two
    // rotations, so it is 1 or -1 when they agree.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    return std::fabs(std::fabs(dot) - 1.0f) <= tolerance;
}

XVector3 Unit(float x, float y, float z)
{
    XVector3 v{x, y, z};
    v.Normalise();
    return v;
}

struct AxisAngle
{
    const char* name;
    XVector3 axis;
    float angle;
};

// Angles near a half turn exercise every branch of the matrix-to-quaternion conversion.
const AxisAngle kRotations[] = {
    {"identity", {1, 0, 0}, 0.0f},
    {"small about X", {1, 0, 0}, 0.3f},
    {"quarter about Y", {0, 1, 0}, kPi / 2},
    {"half about X", {1, 0, 0}, kPi},
    {"half about Y", {0, 1, 0}, kPi},
    {"half about Z", {0, 0, 1}, kPi},
    {"near half oblique", Unit(1, 2, -3), 3.0f},
    {"negative oblique", Unit(-2, 0.5f, 1), -2.2f},
};

} // namespace

TEST(XQuat, AxisAngleGivesTheSameMatrixAsTheMatrixForm)
{
    for (const AxisAngle& r : kRotations) {
        SCOPED_TRACE(r.name);
        XQuat q;
        q.SetRotationAxis(r.axis, r.angle);
        XMatrix3 fromQuat, direct;
        q.ToMatrix(fromQuat);
        direct.SetRotationAxis(r.axis, r.angle);
        EXPECT_TRUE(Near(fromQuat, direct, 2e-6f));
    }
}

TEST(XQuat, MatrixRoundTrips)
{
    for (const AxisAngle& r : kRotations) {
        SCOPED_TRACE(r.name);
        XQuat q;
        q.SetRotationAxis(r.axis, r.angle);
        XMatrix3 m;
        q.ToMatrix(m);
        XQuat back;
        back.FromMatrix(m);
        EXPECT_TRUE(SameRotation(q, back, 1e-6f));
        // The sign of a quaternion read from a matrix is free, and this pins the choice to a
        // non-negative w.
        EXPECT_GE(back.w, 0.0f);

        XMatrix3 again;
        back.ToMatrix(again);
        EXPECT_TRUE(Near(m, again, 2e-6f));
    }
}

TEST(XQuat, ProductComposesLikeMatrices)
{
    for (const AxisAngle& a : kRotations)
        for (const AxisAngle& b : kRotations) {
            SCOPED_TRACE(std::string(a.name) + " then " + b.name);
            XQuat qa, qb, qab;
            qa.SetRotationAxis(a.axis, a.angle);
            qb.SetRotationAxis(b.axis, b.angle);
            // The operand order must match the matrix product below, because rotations about
            // different axes do not commute.
            qab.Multiply(qa, qb);
            XMatrix3 ma, mb, mab, fromQuat;
            qa.ToMatrix(ma);
            qb.ToMatrix(mb);
            mab.Multiply(ma, mb);
            qab.ToMatrix(fromQuat);
            EXPECT_TRUE(Near(mab, fromQuat, 4e-6f));
        }
}

TEST(XQuat, NormaliseMakesUnitLengthAndZeroBecomesIdentity)
{
    // The length is sqrt(1 + 4 + 4 + 16) = 5, so x becomes 1/5 and w 4/5.
    XQuat q{1.0f, 2.0f, 2.0f, 4.0f};
    q.Normalise();
    EXPECT_FLOAT_EQ(q.x, 0.2f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
    XQuat zero{0.0f, 0.0f, 0.0f, 0.0f};
    zero.Normalise();
    EXPECT_EQ(zero.w, 1.0f);
    EXPECT_EQ(zero.x, 0.0f);
}
