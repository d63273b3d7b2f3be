// Euler rotations: all six orders against a double-precision product of the axis rotations,
// and the cases the transforms rely on.
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace {

using M = std::array<std::array<double, 3>, 3>;

// With row vectors, v * (a * b) applies a first and b second. The result must start at zero
// because the loop adds into it.
M Mul(const M& a, const M& b)
{
    M r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r[i][j] += a[i][k] * b[k][j];
    return r;
}
// Row-vector rotations about x, y and z.
M Rx(double a)
{
    return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}};
}
M Ry(double a)
{
    return {{{std::cos(a), 0, -std::sin(a)}, {0, 1, 0}, {std::sin(a), 0, std::cos(a)}}};
}
M Rz(double a)
{
    return {{{std::cos(a), std::sin(a), 0}, {-std::sin(a), std::cos(a), 0}, {0, 0, 1}}};
}

// The letters of an order name the axes in the sequence they are applied, left to right, so XYZ
// turns about x first. ZYX is the default branch.
M Reference(double x, double y, double z, uint32_t order)
{
    const M X = Rx(x), Y = Ry(y), Z = Rz(z);
    switch (order) {
    case kRotateOrderXYZ:
        return Mul(Mul(X, Y), Z);
    case kRotateOrderYZX:
        return Mul(Mul(Y, Z), X);
    case kRotateOrderZXY:
        return Mul(Mul(Z, X), Y);
    case kRotateOrderXZY:
        return Mul(Mul(X, Z), Y);
    case kRotateOrderYXZ:
        return Mul(Mul(Y, X), Z);
    default:
        return Mul(Mul(Z, Y), X);
    }
}

// The fast sine and cosine are good to about 0.0015; a product of three stays within 0.005.
constexpr double kEulerTolerance = 0.005;

void ExpectNear(const XMatrix3& m, const M& reference)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], reference[i][j], kEulerTolerance) << "element " << i << "," << j;
}

} // namespace

TEST(ZefEulerToMatrix, EveryOrderAgainstTheAxisProduct)
{
    // The last set goes beyond a full turn (10.0 and -7.5 against about 6.28), so angles outside
    // the usual range have to be wrapped correctly as well.
    const XVector3 angles[] = {{0.3f, -1.1f, 2.0f}, {-2.5f, 0.7f, -0.4f}, {3.0f, 3.0f, -3.0f}, {10.0f, -7.5f, 0.01f}};
    // Indexed by the numeric order, so the sequence must follow the enumerator values. The names
    // serve the failure messages only.
    const char* names[] = {"XYZ", "YZX", "ZXY", "XZY", "YXZ", "ZYX"};
    for (uint32_t order = 0; order < 6; ++order) {
        for (const XVector3& a : angles) {
            SCOPED_TRACE(testing::Message() << names[order] << " (" << a.x << ", " << a.y << ", " << a.z << ")");
            XMatrix3 m;
            // The function returns a reference to the matrix it was given, not to a copy.
            EXPECT_EQ(&ZefEulerToMatrix(a, order, m), &m);
            ExpectNear(m, Reference(a.x, a.y, a.z, order));
        }
    }
}

// Checks the product written out by hand, independently of Mul and the axis matrices. For example,
// element 0,2 is -sin(y), about 0.783 for y = -0.9.
TEST(ZefEulerToMatrix, OrderZeroMatchesItsClosedForm)
{
    const float x = 0.4f, y = -0.9f, z = 1.3f;
    XMatrix3 m;
    ZefEulerToMatrix({x, y, z}, kRotateOrderXYZ, m);
    const double sx = std::sin(x), cx = std::cos(x), sy = std::sin(y), cy = std::cos(y), sz = std::sin(z),
                 cz = std::cos(z);
    const M closed = {{{cz * cy, sz * cy, -sy},
                       {cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx},
                       {cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx}}};
    ExpectNear(m, closed);
}

TEST(ZefEulerToMatrix, UnknownOrdersCountAsZyx)
{
    const XVector3 a = {0.5f, 1.0f, -1.5f};
    XMatrix3 zyx, other;
    ZefEulerToMatrix(a, kRotateOrderZYX, zyx);
    // 6 is the first value past the valid orders, and the largest uint32_t covers a -1 passed as
    // unsigned. The bytes must match exactly, without a tolerance, since the same calculation is
    // expected.
    for (uint32_t order : {6u, 99u, 0xFFFFFFFFu}) {
        ZefEulerToMatrix(a, order, other);
        EXPECT_EQ(0, std::memcmp(&zyx, &other, sizeof zyx)) << order;
    }
}

// With x and y at zero their matrices are the identity, so the place of z in the product cannot
// matter. The pivot transform test relies on this.
TEST(ZefEulerToMatrix, ARotationAboutZAloneIsTheSameInEveryOrder)
{
    for (uint32_t order = 0; order < 6; ++order) {
        XMatrix3 m;
        ZefEulerToMatrix({0.0f, 0.0f, 0.5f}, order, m);
        ExpectNear(m, Rz(0.5));
    }
    XMatrix3 zero;
    ZefEulerToMatrix({0.0f, 0.0f, 0.0f}, kRotateOrderYXZ, zero);
    ExpectNear(zero, Rz(0.0));
}
