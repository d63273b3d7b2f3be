// Transform cores: matrix evaluation of plain, pivot and joint transforms, the modified mark
// kept by the setters, and the small computations of detail switches, bin modifiers and bones.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBone.h"
#include "engine/scene/graph/XDetailSwitch.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XQuatTransform.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// Absolute and per component. It equals the tolerance of the Euler rotation tests, since the
// expected values here come through ZefEulerToMatrix and carry the error of its fast sine and
// cosine.
constexpr float kTolerance = 0.005f;

XVector3 Apply(const XMatrix43& m, const XVector3& p)
{
    XVector3 out;
    out.TransformPoint(p, m);
    return out;
}

void ExpectNear(const XVector3& a, const XVector3& b)
{
    EXPECT_NEAR(a.x, b.x, kTolerance);
    EXPECT_NEAR(a.y, b.y, kTolerance);
    EXPECT_NEAR(a.z, b.z, kTolerance);
}

// Expected values use the engine's own Euler conversion, so the tests here check how a transform
// combines its parts. The angles themselves are checked against double precision in the
// ZefEulerToMatrix tests.
XMatrix3 Rotation(const XVector3& angles, uint32_t order)
{
    XMatrix3 r;
    ZefEulerToMatrix(angles, order, r);
    return r;
}

// Reads like the row-vector product p * r, so chained calls apply rotations in the order they are
// written. The zero translation leaves the rotation alone to act.
XVector3 Times(const XVector3& p, const XMatrix3& r)
{
    XMatrix43 m{r, {0.0f, 0.0f, 0.0f}};
    return Apply(m, p);
}

} // namespace

TEST(XTransform, TranslationOnlyGivesIdentityRowsInEveryOrder)
{
    for (uint32_t order = 0; order < 6; ++order) {
        ZefPtr<XTransform> t = MakeScene<XTransform>();
        t->SetRotateOrder(order);
        t->SetTranslate({4.0f, -5.0f, 6.0f});
        t->UpdateMatrix();
        // The tolerance of 0 asks for exact identity rows: at zero angles no approximation error
        // may show, whatever the order. Rotation and scale are never set, so this also relies on
        // their defaults being neutral.
        EXPECT_TRUE(XMatrix43::IsEqual(t->m_Matrix, XMatrix43{XMatrix3::Identity, {4.0f, -5.0f, 6.0f}}, 0.0f));
    }
}

TEST(XTransform, ScalesBeforeItRotates)
{
    ZefPtr<XTransform> t = MakeScene<XTransform>();
    const XVector3 rotate = {0.2f, -0.7f, 1.1f};
    t->SetRotate(rotate);
    t->SetRotateOrder(kRotateOrderYZX);
    t->SetScale({2.0f, 3.0f, 0.5f});
    t->SetTranslate({1.0f, 1.0f, 1.0f});
    t->UpdateMatrix();
    const XVector3 p = {1.0f, -2.0f, 3.0f};
    // The point p scaled by hand: 1 * 2, -2 * 3 and 3 * 0.5. The uneven scale matters, because a
    // uniform one would give the same result before or after the rotation.
    const XVector3 scaled = {2.0f, -6.0f, 1.5f};
    ExpectNear(Apply(t->m_Matrix, p), Times(scaled, Rotation(rotate, kRotateOrderYZX)) + XVector3{1.0f, 1.0f, 1.0f});
}

TEST(XTransform, PivotTransformRotatesAboutItsPivotAndScalesAfterwards)
{
    ZefPtr<XPivotTransform> t = MakeScene<XPivotTransform>();
    const XVector3 pivot = {2.0f, 1.0f, -1.0f};
    const XVector3 rotate = {0.0f, 0.0f, 1.2f};
    t->SetRotate(rotate);
    t->SetRotatePivot(pivot);
    t->SetScalePivot({100.0f, 100.0f, 100.0f}); // takes no part
    t->SetTranslate({0.5f, 0.0f, 0.0f});
    t->UpdateMatrix();
    // With identity scale the pivot itself only moves by Translate.
    ExpectNear(Apply(t->m_Matrix, pivot), pivot + XVector3{0.5f, 0.0f, 0.0f});

    t->SetScale({2.0f, 3.0f, 4.0f});
    t->UpdateMatrix();
    const XVector3 p = {1.0f, 2.0f, 3.0f};
    // The transform's order is never set here. The rotation is about z alone, which is the same in
    // every order, so naming XYZ does not affect the expected value.
    const XMatrix3 r = Rotation(rotate, kRotateOrderXYZ);
    const XVector3 rotated = Times(p, r);
    // Only the rotated point is scaled; the pivot correction (pivot minus rotated pivot) and the
    // translation are added unscaled. In z, which the rotation leaves alone, that gives 3 * 4 +
    // (-1) - (-1) + 0 = 12. With a scale other than one the pivot therefore no longer stays in
    // place.
    const XVector3 expected =
        XVector3{rotated.x * 2.0f, rotated.y * 3.0f, rotated.z * 4.0f} + pivot - Times(pivot, r) + XVector3{0.5f, 0, 0};
    ExpectNear(Apply(t->m_Matrix, p), expected);
}

TEST(XTransform, JointTransformChainsAxisRotationAndOrientation)
{
    ZefPtr<XJointTransform> t = MakeScene<XJointTransform>();
    const XVector3 axis = {0.3f, 0.0f, 0.0f};
    const XVector3 rotate = {0.0f, 0.8f, 0.0f};
    const XVector3 orientation = {0.0f, 0.0f, -0.6f};
    t->SetRotateAxis(axis);
    t->SetRotate(rotate);
    t->SetRotateOrder(kRotateOrderZYX);
    t->SetJointOrientation(orientation);
    t->SetScale({1.0f, 2.0f, 3.0f});
    t->SetTranslate({0.0f, 0.0f, 7.0f});
    t->UpdateMatrix();
    const XVector3 p = {1.0f, 1.0f, 1.0f};
    // The point (1, 1, 1) after the scale, which comes first. The three rotations then follow as
    // axis, rotate, orientation; each turns about a different axis, so swapping two of them would
    // change the result.
    XVector3 expected = {1.0f, 2.0f, 3.0f};
    expected = Times(expected, Rotation(axis, kRotateOrderXYZ));
    expected = Times(expected, Rotation(rotate, kRotateOrderZYX));
    expected = Times(expected, Rotation(orientation, kRotateOrderXYZ));
    ExpectNear(Apply(t->m_Matrix, p), expected + XVector3{0.0f, 0.0f, 7.0f});
}

TEST(XTransform, SettersMarkTheTransformAndEvaluationClearsTheMark)
{
    using Setter = std::function<void(XJointTransform*, XPivotTransform*)>;
    const XVector3 v = {0.1f, 0.2f, 0.3f};
    // Each row changes both objects, so the loop can check the two alike. A row about a property
    // of just one of them calls SetRotate on the other. Those calls repeat the value v that the
    // Rotate row already stored, so a setter has to mark the transform even when the value stays
    // the same.
    const std::pair<const char*, Setter> setters[] = {
        {"Translate", [&](XJointTransform* j, XPivotTransform* p) { j->SetTranslate(v), p->SetTranslate(v); }},
        {"Rotate", [&](XJointTransform* j, XPivotTransform* p) { j->SetRotate(v), p->SetRotate(v); }},
        {"Scale", [&](XJointTransform* j, XPivotTransform* p) { j->SetScale(v), p->SetScale(v); }},
        {"RotateOrder", [&](XJointTransform* j, XPivotTransform* p) { j->SetRotateOrder(2), p->SetRotateOrder(2); }},
        {"RotatePivot", [&](XJointTransform* j, XPivotTransform* p) { j->SetRotate(v), p->SetRotatePivot(v); }},
        {"ScalePivot", [&](XJointTransform* j, XPivotTransform* p) { j->SetRotate(v), p->SetScalePivot(v); }},
        {"RotateAxis", [&](XJointTransform* j, XPivotTransform* p) { j->SetRotateAxis(v), p->SetRotate(v); }},
        {"JointOrientation",
         [&](XJointTransform* j, XPivotTransform* p) { j->SetJointOrientation(v), p->SetRotate(v); }},
    };
    ZefPtr<XJointTransform> joint = MakeScene<XJointTransform>();
    ZefPtr<XPivotTransform> pivot = MakeScene<XPivotTransform>();
    // A new transform starts out marked, before any setter has run, so its first evaluation is not
    // skipped.
    EXPECT_TRUE(ZefIsModified(joint.Get()));
    EXPECT_TRUE(ZefIsModified(MakeScene<XViewPlaneAlignTransform>().Get()));
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        // Evaluating clears the mark left by the previous row. The asserts below stop the test if
        // it stays, since the checks after the setter would then pass without proving anything.
        joint->UpdateMatrix();
        pivot->UpdateMatrix();
        ASSERT_FALSE(ZefIsModified(joint.Get()));
        ASSERT_FALSE(ZefIsModified(pivot.Get()));
        set(joint.Get(), pivot.Get());
        EXPECT_TRUE(ZefIsModified(joint.Get()));
        EXPECT_TRUE(ZefIsModified(pivot.Get()));
    }
    // The matrix itself is data: writing it does not mark the transform.
    joint->UpdateMatrix();
    joint->m_Matrix.T = {1.0f, 1.0f, 1.0f};
    EXPECT_FALSE(ZefIsModified(joint.Get()));
}

TEST(XTransform, WritesThroughTheFieldInterfaceMarkLikeTheSetters)
{
    // Animation writes components, scripts write text, the set-attribute code copies fields:
    // each must bring the matrix up to date at the next traversal, as the setters do.
    struct Case
    {
        const char* Field;
        const char* Text; // scripts set scalars by text; vectors have no text form
    };
    const Case cases[] = {
        {"Translate", nullptr},   {"Rotate", nullptr},     {"Scale", nullptr}, {"RotateOrder", "kRotateOrderZXY"},
        {"RotatePivot", nullptr}, {"ScalePivot", nullptr},
    };
    // One array serves every write below; the mask picks the components, with bit 0 for x. The
    // fourth value is not selected by any of the masks used with it.
    const float floats[4] = {0.5f, 0.25f, 2.0f, 0.0f};
    ZefPtr<XPivotTransform> pivot = MakeScene<XPivotTransform>();
    ZefPtr<XPivotTransform> source = MakeScene<XPivotTransform>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        const XField* field = XPivotTransform::sClass.FindField(c.Field);
        ASSERT_NE(field, nullptr);

        pivot->UpdateMatrix();
        // The mask 0x7 selects x, y and z. RotateOrder goes through the same call although it is a
        // scalar, and must accept it and mark the transform too.
        ASSERT_EQ(field->SetFromFloats(pivot.Get(), 0x7, floats), S_OK);
        EXPECT_TRUE(ZefIsModified(pivot.Get()));

        if (c.Text != nullptr) {
            // The float write above left the mark set, so it has to be cleared before the text
            // write can be judged by itself.
            pivot->UpdateMatrix();
            ASSERT_EQ(field->SetFromText(pivot.Get(), c.Text), S_OK);
            EXPECT_TRUE(ZefIsModified(pivot.Get()));
            EXPECT_EQ(pivot->GetRotateOrder(), kRotateOrderZXY);
            // Text that names no enumerator is refused and marks nothing.
            pivot->UpdateMatrix();
            EXPECT_FALSE(ZefSucceeded(field->SetFromText(pivot.Get(), "kRotateOrderSideways")));
            EXPECT_FALSE(ZefIsModified(pivot.Get()));
        }

        pivot->UpdateMatrix();
        // The source keeps its default values throughout. What counts is that copying into the
        // field marks the destination.
        ASSERT_EQ(field->Copy(pivot.Get(), source.Get(), field), S_OK);
        EXPECT_TRUE(ZefIsModified(pivot.Get()));
    }
    for (const char* name : {"RotateAxis", "JointOrientation"}) {
        SCOPED_TRACE(name);
        ZefPtr<XJointTransform> joint = MakeScene<XJointTransform>();
        joint->UpdateMatrix();
        // The mask 0x4 writes z alone: a change of one component is enough to mark the joint.
        ASSERT_EQ(XJointTransform::sClass.FindField(name)->SetFromFloats(joint.Get(), 0x4, floats), S_OK);
        EXPECT_TRUE(ZefIsModified(joint.Get()));
    }

    // A component write of Translate shows in the matrix after the next evaluation.
    ZefPtr<XTransform> plain = MakeScene<XTransform>();
    plain->UpdateMatrix();
    // The mask 0x1 takes floats[0] = 0.5 into x. The 0.25 and 2.0 behind it must not be stored, so
    // the translation ends as (0.5, 0, 0).
    ASSERT_EQ(XTransform::sClass.FindField("Translate")->SetFromFloats(plain.Get(), 0x1, floats), S_OK);
    ASSERT_TRUE(ZefIsModified(plain.Get()));
    plain->UpdateMatrix();
    EXPECT_EQ(plain->m_Matrix.T, (XVector3{0.5f, 0.0f, 0.0f}));

    // The matrix is data, and a refused write stores nothing: neither marks the transform.
    pivot->UpdateMatrix();
    // Three rows of rotation followed by the translation, twelve floats in all, which is why the
    // mask is 0xFFF.
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(XPivotTransform::sClass.FindField("Matrix")->SetFromFloats(pivot.Get(), 0xFFF, identity), S_OK);
    EXPECT_FALSE(ZefIsModified(pivot.Get()));
    EXPECT_FALSE(
        ZefSucceeded(XPivotTransform::sClass.FindField("Translate")->SetFromFloats(pivot.Get(), 0x7, nullptr)));
    EXPECT_FALSE(ZefIsModified(pivot.Get()));
}

TEST(XQuatTransform, QuatWritesThroughTheFieldInterfaceSetItsChangeFlag)
{
    ZefPtr<XQuatTransform> quat = MakeScene<XQuatTransform>();
    // Cleared first, so that the flag seen at the end can only come from the field write.
    quat->ClearQuatChanged();
    const float floats[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // All four components are written; w is the last, so it receives floats[3] = 1.
    ASSERT_EQ(XQuatTransform::sClass.FindField("Quat")->SetFromFloats(quat.Get(), 0xF, floats), S_OK);
    EXPECT_TRUE(quat->IsQuatChanged());
    EXPECT_EQ(quat->GetQuat().w, 1.0f);
}

TEST(XDetailSwitch, PicksTheChildByDistanceInFrontOfTheEye)
{
    struct Case
    {
        const char* Name;
        float CenterZ;
        uint32_t Mode;
        bool Shown;
        float Detail;
    };
    // With limits 10 and 50, a distance up to the first gives detail 0 and one up to the second
    // gives detail 1. A centre at z = -30 is 30 away, past 10 but within 50, so it gets 1. The
    // last limit is inclusive: exactly 50 still shows, while 80 shows nothing.
    const Case cases[] = {
        {"5 in front", -5.0f, kDetailModeDynamic, true, 0.0f},
        {"30 in front", -30.0f, kDetailModeDynamic, true, 1.0f},
        {"at the last limit", -50.0f, kDetailModeDynamic, true, 1.0f},
        {"beyond every range", -80.0f, kDetailModeDynamic, false, 0.0f},
        {"behind the eye counts as 0", 12.0f, kDetailModeDynamic, true, 0.0f},
        {"static keeps its detail", -80.0f, kDetailModeStatic, true, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XDetailSwitch> sw = MakeScene<XDetailSwitch>();
        float* range = sw->m_Range.Edit(2);
        range[0] = 10.0f;
        range[1] = 50.0f;
        sw->m_DetailMode = c.Mode;
        // The static row starts at 1, a value that its distance of 80 would not pick, so finding
        // it unchanged proves that no choice was made. Dynamic rows start at 0, so those expecting
        // 1 have to change it.
        sw->m_Detail = c.Mode == kDetailModeStatic ? 1.0f : 0.0f;
        // The centre sits at the origin; the model-view matrix moves it along z.
        XMatrix4 modelView = XMatrix4::Identity;
        // Elements 12 to 14 hold the translation, and the eye looks down negative z, so a negative
        // value puts the centre in front of it.
        modelView.m[14] = c.CenterZ;
        EXPECT_EQ(sw->UpdateDetail(modelView), c.Shown);
        // When nothing is shown, the value left in m_Detail is not part of what is tested.
        if (c.Shown) {
            EXPECT_EQ(sw->m_Detail, c.Detail);
        }
    }
    // Without any ranges there is nothing to pick, even at distance 0.
    ZefPtr<XDetailSwitch> empty = MakeScene<XDetailSwitch>();
    EXPECT_FALSE(empty->UpdateDetail(XMatrix4::Identity));
}

// The offset is added modulo 256: 200 + 100 = 300 wraps to 44, and 0 - 1 wraps to 255.
TEST(XBinModifier, BinsWrapInEightBits)
{
    EXPECT_EQ(XBinModifier::Modify(0, -1), 255);
    EXPECT_EQ(XBinModifier::Modify(255, 1), 0);
    EXPECT_EQ(XBinModifier::Modify(10, -3), 7);
    EXPECT_EQ(XBinModifier::Modify(200, 100), 44);
}

TEST(XBone, AnIdentityPoseGivesTheModelViewMatrix)
{
    ZefPtr<XBone> bone = MakeScene<XBone>();
    XMatrix4 modelView = XMatrix4::Identity;
    modelView.m[12] = 3.0f;
    // An entry off the diagonal with no equal partner across it, so a transposed result would be
    // noticed.
    modelView.m[1] = 0.5f;
    bone->UpdateTransform(modelView);
    // Compared byte for byte: multiplying by the identity pose may not introduce any rounding.
    EXPECT_EQ(0, std::memcmp(&bone->m_Transform, &modelView, sizeof modelView));
}
