/*
 * Checks the vector, 3x3, 4x3, 4x4 and plane maths against hand-worked values and against
 * double-precision references on seeded random matrices. The 3x3 and 4x3 results are widened to
 * 4x4 so that one reference serves them all. Points are row vectors, so in a product the left
 * matrix acts first. Failing inverses must report their text and leave the target untouched, and
 * several operations are repeated with the target as an operand.
 */
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XMatrix43.h"
#include "engine/runtime/math/XPlane.h"
#include "engine/runtime/math/XVector3.h"

#include "tests/engine/runtime/math/MathTestSupport.h"
#include "tests/support/ErrorReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numbers>

namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;

// Drops the fourth column, so nothing is lost only when the source is affine, with 0, 0, 0, 1
// there.
XMatrix43 From4(const XMatrix4& a)
{
    XMatrix43 r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.R.m[i][j] = a.m[4 * i + j];
    r.T = {a.m[12], a.m[13], a.m[14]};
    return r;
}

XMatrix4 To4(const XMatrix43& a)
{
    XMatrix4 r;
    r.FromMatrix43(a);
    return r;
}

XMatrix4 To4(const XMatrix3& a)
{
    XMatrix43 w{a, {0.0f, 0.0f, 0.0f}};
    return To4(w);
}

// Stricter than ==: it tells 0 from -0 and accepts identical NaNs, which suits checks that a
// target was not written or that two routes compute the same.
bool SameBits(const void* a, const void* b, size_t n)
{
    return std::memcmp(a, b, n) == 0;
}

} // namespace

TEST(XVector3, BasicOperations)
{
    const XVector3 a{1.0f, 2.0f, 3.0f};
    const XVector3 b{-4.0f, 0.5f, 2.0f};
    // Works out as (2.5, -14, 8.5).
    EXPECT_EQ(XVector3::Cross(a, b),
              (XVector3{2.0f * 2.0f - 3.0f * 0.5f, 3.0f * -4.0f - 1.0f * 2.0f, 1.0f * 0.5f + 8.0f}));
    EXPECT_FLOAT_EQ(a.LengthSquared(), 14.0f);
    EXPECT_FLOAT_EQ(XVector3({3.0f, 4.0f, 0.0f}).Length(), 5.0f);
    XVector3 c = a;
    c -= b;
    c *= 2.0f;
    EXPECT_EQ(c, (a - b) * 2.0f);
    EXPECT_EQ(a + b - b, a);
}

TEST(XVector3, EqualityIsBitwiseAndIsNearUsesTolerance)
{
    // Vector equality compares bits, so zeros of different sign differ and a NaN equals itself.
    // Use IsNear where numeric closeness is meant.
    EXPECT_NE((XVector3{0.0f, 0.0f, 0.0f}), (XVector3{-0.0f, 0.0f, 0.0f}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((XVector3{nan, 1.0f, 2.0f}), (XVector3{nan, 1.0f, 2.0f}));

    const XVector3 base{1.0f, 1.0f, 1.0f};
    // The tolerance is inclusive: differences of exactly 0.25 pass, and 0.25 has an exact float
    // form, so no rounding blurs the limit.
    EXPECT_TRUE(base.IsNear({1.25f, 0.75f, 1.0f}, 0.25f));
    EXPECT_FALSE(base.IsNear({1.0f, 1.0f, 1.5f}, 0.25f));
}

TEST(XVector3, NormaliseLeavesZeroAlone)
{
    XVector3 v{0.0f, 3.0f, 4.0f};
    v.Normalise();
    EXPECT_TRUE(v.IsNear({0.0f, 0.6f, 0.8f}, 1e-6f));
    // A zero vector has no direction, and dividing by its length would give NaNs, so it must come
    // back unchanged.
    XVector3 zero{0.0f, 0.0f, 0.0f};
    zero.Normalise();
    EXPECT_EQ(zero, (XVector3{0.0f, 0.0f, 0.0f}));
}

TEST(XVector3, TransformsUseRowVectors)
{
    MatrixSource source(7);
    const XMatrix4 m = source.Affine();
    const XVector3 p{1.5f, -2.0f, 0.25f};
    XVector3 viaPoint4, viaPoint43, viaNormal;
    viaPoint4.TransformPoint4(p, m);
    viaPoint43.TransformPoint(p, From4(m));
    viaNormal.TransformNormal4(p, m);
    // The fourth element, 1, brings in the translation row for points. The direction sum below
    // stops before it, so normals are not moved.
    const double row[4] = {p.x, p.y, p.z, 1.0};
    for (int c = 0; c < 3; ++c) {
        double expected = 0, direction = 0;
        for (int k = 0; k < 4; ++k)
            expected += row[k] * m.m[4 * k + c];
        for (int k = 0; k < 3; ++k)
            direction += row[k] * m.m[4 * k + c];
        // Components are reached by index from x, which relies on x, y and z lying next to each
        // other in that order.
        EXPECT_NEAR((&viaPoint4.x)[c], expected, 1e-4);
        EXPECT_NEAR((&viaNormal.x)[c], direction, 1e-4);
    }
    // Bitwise equality, so the 4x4 and 4x3 routes must round alike and not merely come close.
    EXPECT_EQ(viaPoint4, viaPoint43);
    // In place works too.
    XVector3 q = p;
    q.TransformPoint4(q, m);
    EXPECT_EQ(q, viaPoint4);
}

TEST(XMatrix3, PostRotateZQuarterTurnOfIdentity)
{
    XMatrix3 m;
    m.SetIdentity();
    m.PostRotateZ(kHalfPi);
    // Row 0 is where the x axis goes: (1, 0, 0) turns to (0, 1, 0), so a positive angle about z
    // takes x towards y.
    const float expected[3][3] = {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m.m[i][j], expected[i][j], 1e-6f) << i << "," << j;

    XVector3 p;
    p.TransformPoint({1.0f, 0.0f, 0.0f}, XMatrix43{m, {0.0f, 0.0f, 0.0f}});
    EXPECT_TRUE(p.IsNear({0.0f, 1.0f, 0.0f}, 1e-6f));
}

TEST(XMatrix3, ElementaryRotationsAgreeWithAxisFormAndPrePostOrder)
{
    struct Case
    {
        const char* name;
        void (XMatrix3::*post)(float);
        void (XMatrix3::*pre)(float);
        XVector3 axis;
    };
    const Case cases[] = {
        {"X", &XMatrix3::PostRotateX, &XMatrix3::PreRotateX, {1, 0, 0}},
        {"Y", &XMatrix3::PostRotateY, &XMatrix3::PreRotateY, {0, 1, 0}},
        {"Z", &XMatrix3::PostRotateZ, &XMatrix3::PreRotateZ, {0, 0, 1}},
    };
    MatrixSource source(11);
    // The starting matrix is a general one because, from the identity, turning before and turning
    // after would give the same result and hide a swapped order.
    const XMatrix4 general = source.General();
    XMatrix3 start;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            start.m[i][j] = general.m[4 * i + j];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float angle = 0.7f;
        XMatrix3 rotation;
        rotation.SetRotationAxis(c.axis, angle);
        XMatrix3 post = start, pre = start, expectPost, expectPre;
        (post.*c.post)(angle);
        (pre.*c.pre)(angle);
        // Post puts the rotation on the right, so it acts after the start matrix. Pre puts it on
        // the left, so it acts first.
        expectPost.Multiply(start, rotation);
        expectPre.Multiply(rotation, start);
        // The comparison belongs to the 4x3 type, so both sides are wrapped with a zero
        // translation.
        EXPECT_TRUE(XMatrix43::IsEqual({post, {}}, {expectPost, {}}, 1e-5f));
        EXPECT_TRUE(XMatrix43::IsEqual({pre, {}}, {expectPre, {}}, 1e-5f));
    }
}

TEST(XMatrix3, ProductTransposeScaleAndInverseAgainstDoubleReference)
{
    MatrixSource source(3);
    for (int round = 0; round < 50; ++round) {
        const XMatrix4 ga = source.General(), gb = source.General();
        XMatrix3 a, b;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                a.m[i][j] = ga.m[4 * i + j];
                b.m[i][j] = gb.m[4 * i + j];
            }
        XMatrix3 product;
        product.Multiply(a, b);
        // Widening adds a corner of 1 and zeros around it. These do not mix with the 3x3 part in
        // products or inverses, so the 4x4 reference holds for it.
        EXPECT_LT(MaxDifference(To4(product), MultiplyD(ToDouble(To4(a)), ToDouble(To4(b)))), 1e-5);

        XMatrix3 inverse;
        ASSERT_EQ(inverse.Inverse(a), S_OK);
        EXPECT_LT(MaxDifference(To4(inverse), InverseD(ToDouble(To4(a)))), 1e-5);

        XMatrix3 t = a;
        t.Transpose();
        XMatrix3 t2;
        t2.TransposeOf(a);
        EXPECT_TRUE(SameBits(&t, &t2, sizeof t));
        EXPECT_EQ(t.m[0][2], a.m[2][0]);

        XMatrix3 scaled = a;
        scaled.Scale(2.0f, 3.0f, -1.0f);
        // Scale multiplies whole rows: row 1 by 3 and row 2 by -1.
        EXPECT_EQ(scaled.m[1][2], a.m[1][2] * 3.0f);
        EXPECT_EQ(scaled.m[2][0], -a.m[2][0]);
    }
}

TEST(XMatrix3, SingularInverseIsReportedAndLeavesTargetAlone)
{
    ErrorReportCapture capture;
    // The second row is twice the first, so the determinant is exactly 0.
    XMatrix3 singular = {{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}}};
    // Filled with a known value so that any write by the failing call would show.
    XMatrix3 target = XMatrix3::Identity;
    EXPECT_EQ(target.Inverse(singular), E_FAIL);
    EXPECT_TRUE(SameBits(&target, &XMatrix3::Identity, sizeof target));
    EXPECT_EQ(capture.Occurrences("Singular matrix, no inverse!\n"), 1);
    // Checks how the report begins and leaves the number in the brackets open.
    EXPECT_EQ(capture.Text().rfind(".\\XMatrix3 (", 0), 0u);
}

TEST(XMatrix43, TranslationThenQuarterTurnMovesOriginToY)
{
    XMatrix43 a, b, ab;
    a.SetTranslation(1.0f, 0.0f, 0.0f);
    b.SetRotation(0.0f, 0.0f, 1.0f, kHalfPi);
    // a acts first: the origin moves to (1, 0, 0) and is then turned to (0, 1, 0). In the other
    // order the origin would stay put under the turn and end at (1, 0, 0).
    ab.Multiply(a, b);
    XVector3 p;
    p.TransformPoint({0.0f, 0.0f, 0.0f}, ab);
    EXPECT_TRUE(p.IsNear({0.0f, 1.0f, 0.0f}, 1e-6f));
}

TEST(XMatrix43, ProductAndInverseAgainstDoubleReference)
{
    MatrixSource source(5);
    for (int round = 0; round < 50; ++round) {
        const XMatrix43 a = From4(source.Affine()), b = From4(source.Affine());
        XMatrix43 product;
        product.Multiply(a, b);
        const Dmat4 ref = MultiplyD(ToDouble(To4(a)), ToDouble(To4(b)));
        // Looser than the 3x3 limit because translations of up to 50 are multiplied and summed,
        // which makes the absolute float error larger.
        EXPECT_LT(MaxDifference(To4(product), ref), 1e-3);

        XMatrix43 inverse;
        ASSERT_EQ(inverse.Inverse(a), S_OK);
        EXPECT_LT(MaxDifference(To4(inverse), InverseD(ToDouble(To4(a)))), 1e-4);

        XMatrix43 roundTrip;
        // Multiplying back checks the inverse without relying on the double reference.
        roundTrip.Multiply(a, inverse);
        EXPECT_TRUE(XMatrix43::IsEqual(roundTrip, XMatrix43::Identity, 1e-4f));

        // Aliasing: the target may be an operand.
        XMatrix43 self = a;
        self.Multiply(self, b);
        EXPECT_TRUE(SameBits(&self, &product, sizeof self));
    }
}

TEST(XMatrix43, TranslateScaleAndIsEqual)
{
    XMatrix43 m;
    m.SetScale(2.0f, 3.0f, 4.0f);
    m.Translate(1.0f, 2.0f, 3.0f);
    m.Translate(1.0f, 0.0f, 0.0f);
    // Scale changes the rows of the 3x3 part and not the translation. The scales become 1, 3 and
    // 1, the translation stays (2, 2, 3), and (1, 1, 1) goes to (3, 5, 4).
    m.Scale(0.5f, 1.0f, 0.25f);
    XVector3 p;
    p.TransformPoint({1.0f, 1.0f, 1.0f}, m);
    EXPECT_EQ(p, (XVector3{3.0f, 5.0f, 4.0f}));

    XMatrix43 n = m;
    n.T.z += 0.01f;
    EXPECT_TRUE(XMatrix43::IsEqual(m, n, 0.02f));
    EXPECT_FALSE(XMatrix43::IsEqual(m, n, 0.005f));
    // The first pair differed in the translation, this one in the 3x3 part, so both parts are
    // shown to count.
    n = m;
    n.R.m[2][1] = 0.5f;
    EXPECT_FALSE(XMatrix43::IsEqual(m, n, 0.4f));
}

TEST(XMatrix43, SingularInverseIsReported)
{
    ErrorReportCapture capture;
    XMatrix43 flat;
    // A zero scale on y flattens space and makes the determinant 0.
    flat.SetScale(1.0f, 0.0f, 1.0f);
    XMatrix43 target = XMatrix43::Identity;
    EXPECT_EQ(target.Inverse(flat), E_FAIL);
    EXPECT_TRUE(SameBits(&target, &XMatrix43::Identity, sizeof target));
    EXPECT_EQ(capture.Occurrences("Singular matrix, no inverse!\n"), 1);
}

TEST(XMatrix4, InverseOfDoubledIdentityIsHalfIdentity)
{
    XMatrix4 two = XMatrix4::Identity;
    // Steps of 5 walk the diagonal, including the corner element. All the values are powers of
    // two, so the halves can be compared exactly.
    for (int i = 0; i < 16; i += 5)
        two.m[i] = 2.0f;
    XMatrix4 inverse;
    ASSERT_EQ(inverse.Inverse(two), S_OK);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(inverse.m[i], i % 5 == 0 ? 0.5f : 0.0f) << i;
}

TEST(XMatrix4, InverseFailuresReportTheirTexts)
{
    struct Case
    {
        const char* name;
        // Negative values are not indices: -1 clears row 1 and -2 shrinks the whole matrix.
        int poke; // element set to 'value' in an otherwise valid source
        float value;
        bool affine; // InverseAffine instead of Inverse
        ZefResult status;
        const char* text;
    };
    // The number in each text tells which check fired, so the corner and the projective column are
    // told apart. The shrunken matrix still has a mathematical inverse, so refusing it shows that
    // the determinant is held against a small limit and not just 0. A NaN corner must be refused
    // too, which a test of the form "differs by more than" would miss, since comparisons with NaN
    // are false.
    const Case cases[] = {
        {"zero row", -1, 0.0f, false, E_FAIL, ".\\XMatrix4 (151): No unique inverse!\n"},
        {"tiny determinant", -2, 0.0f, false, E_FAIL, ".\\XMatrix4 (151): No unique inverse!\n"},
        {"scale corner 2", 15, 2.0f, true, E_INVALIDARG, ".\\XMatrix4 (99): Non-affine matrix, no inverse!\n"},
        {"projective column", 7, 0.5f, true, E_INVALIDARG, ".\\XMatrix4 (104): Non-affine matrix, no inverse!\n"},
        {"NaN corner", 15, std::numeric_limits<float>::quiet_NaN(), true, E_INVALIDARG,
         ".\\XMatrix4 (99): Non-affine matrix, no inverse!\n"},
    };
    MatrixSource source(13);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMatrix4 m = source.Affine();
        if (c.poke == -1)
            m.m[4] = m.m[5] = m.m[6] = m.m[7] = 0.0f;
        else if (c.poke == -2)
            for (int i = 0; i < 16; ++i)
                m.m[i] *= 0.01f; // determinant 1e-8 of the original
        else
            m.m[c.poke] = c.value;
        XMatrix4 target = XMatrix4::Identity;
        // A new capture for each case, as the whole text is compared: an extra report would fail
        // the case as well.
        ErrorReportCapture capture;
        EXPECT_EQ(c.affine ? target.InverseAffine(m) : target.Inverse(m), c.status);
        EXPECT_EQ(capture.Text(), c.text);
        EXPECT_TRUE(SameBits(&target, &XMatrix4::Identity, sizeof target));
    }
}

TEST(XMatrix4, InversesAgainstDoubleReference)
{
    MatrixSource source(17);
    for (int round = 0; round < 50; ++round) {
        const XMatrix4 g = source.General();
        XMatrix4 inverse;
        ASSERT_EQ(inverse.Inverse(g), S_OK);
        EXPECT_LT(MaxDifference(inverse, InverseD(ToDouble(g))), 1e-5);

        const XMatrix4 a = source.Affine();
        XMatrix4 affine;
        ASSERT_EQ(affine.InverseAffine(a), S_OK);
        EXPECT_LT(MaxDifference(affine, InverseD(ToDouble(a))), 1e-4);
        // The fourth column is compared exactly, since an affine inverse must remain affine
        // without rounding residue.
        EXPECT_EQ(affine.m[3], 0.0f);
        EXPECT_EQ(affine.m[15], 1.0f);

        XMatrix43 a43 = From4(a), inverse43;
        ASSERT_EQ(inverse43.Inverse(a43), S_OK);
        EXPECT_TRUE(XMatrix43::IsEqual(From4(affine), inverse43, 1e-6f));

        // Inverting in place must give the same bits as inverting into another matrix, so no
        // source element may be overwritten before its last use.
        XMatrix4 self = g;
        ASSERT_EQ(self.Inverse(self), S_OK);
        EXPECT_TRUE(SameBits(&self, &inverse, sizeof self));
    }
}

TEST(XMatrix4, ProductsAgreeWithWidenedAffineForm)
{
    MatrixSource source(19);
    for (int round = 0; round < 20; ++round) {
        const XMatrix4 p = source.General();
        const XMatrix43 a = From4(source.Affine());
        XMatrix4 out, expected;
        // The affine matrix is the second argument but the left factor: the result is a * p, so a
        // acts first.
        XMatrix4::MultiplyMatrix43(p, a, out);
        expected.Multiply(To4(a), p);
        EXPECT_LT(MaxDifference(out, ToDouble(expected)), 1e-4);
        // The reference is independent of the float Multiply, so an error shared by both float
        // products would still show.
        EXPECT_LT(MaxDifference(out, MultiplyD(ToDouble(To4(a)), ToDouble(p))), 1e-3);
    }
}

TEST(XMatrix4, PreTranslateScaleAndRotation)
{
    MatrixSource source(23);
    const XMatrix4 m = source.Affine();

    XMatrix4 pre = m;
    pre.PreTranslate(1.0f, -2.0f, 0.5f);
    XMatrix43 t;
    t.SetTranslation(1.0f, -2.0f, 0.5f);
    XMatrix4 expected;
    // PreTranslate equals a translation on the left, so the offset is given in the space before m
    // and passes through m's 3x3 part.
    expected.Multiply(To4(t), m);
    EXPECT_LT(MaxDifference(pre, ToDouble(expected)), 1e-4);

    XMatrix4 scaled = m;
    scaled.Scale(2.0f, 3.0f, 4.0f);
    // Rows 0 to 2 take the factors 2, 3 and 4: element 1 is in row 0, element 9 in row 2. Element
    // 13 belongs to the translation row and stays.
    EXPECT_EQ(scaled.m[1], m.m[1] * 2.0f);
    EXPECT_EQ(scaled.m[9], m.m[9] * 4.0f);
    EXPECT_EQ(scaled.m[13], m.m[13]);
    EXPECT_EQ(scaled.m[3], m.m[3]);

    XMatrix4 r;
    r.SetRotation(0.0f, 0.0f, 1.0f, kHalfPi);
    XMatrix3 r3;
    r3.SetRotation(0.0f, 0.0f, 1.0f, kHalfPi);
    const XMatrix4 widened = To4(r3);
    EXPECT_TRUE(SameBits(&r, &widened, sizeof r));
}

TEST(XPlane, NormaliseScalesAllFourByTheNormalLength)
{
    // The normal (0, 3, 4) has length 5, so d goes from 10 to 2. Dividing d as well keeps the
    // plane in the same place.
    XPlane p{0.0f, 3.0f, 4.0f, 10.0f};
    p.Normalise();
    EXPECT_FLOAT_EQ(p.b, 0.6f);
    EXPECT_FLOAT_EQ(p.c, 0.8f);
    EXPECT_FLOAT_EQ(p.d, 2.0f);
    // With no normal there is no length to divide by, so the plane must stay as it is.
    XPlane degenerate{0.0f, 0.0f, 0.0f, 1.0f};
    degenerate.Normalise();
    EXPECT_EQ(degenerate.d, 1.0f);
}
