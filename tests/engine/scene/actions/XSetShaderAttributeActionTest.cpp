// Setting one attribute into every shader of a graph, and the attribute rule behind it:
// an attribute of the same class (or a derived one) is replaced, otherwise it is appended.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XSetShaderAttributeAction.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/shaders/XMultiTexFont.h"
#include "engine/scene/data/shaders/XMultiTexShader.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

namespace {
// Wraps a shader in a shape, because the walk comes to shaders through the shapes that use them.
ZefPtr<XShape> ShapeWith(XSimpleShader* shader)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetShader(shader);
    return shape;
}
} // namespace

TEST(SetShaderAttributeActionTest, ReplacesAFogAndAppendsWhereThereIsNone)
{
    ZefPtr<XSimpleShader> withFog = MakeScene<XSimpleShader>();
    ZefPtr<XFog> oldFog = MakeScene<XFog>();
    // The depth test comes first so that the old fog sits at index 1, which shows that the
    // replacement happens in place and leaves the other attribute alone.
    EXPECT_EQ(withFog->m_Attributes.Append(MakeScene<XDepthTest>().Get()), S_OK);
    EXPECT_EQ(withFog->m_Attributes.Append(oldFog.Get()), S_OK);
    ZefPtr<XSimpleShader> withoutFog = MakeScene<XSimpleShader>();
    EXPECT_EQ(withoutFog->m_Attributes.Append(MakeScene<XDepthTest>().Get()), S_OK);

    ZefPtr<XGroup> root = MakeScene<XGroup>();
    EXPECT_EQ(root->AddChild(ShapeWith(withFog.Get()).Get()), S_OK);
    EXPECT_EQ(root->AddChild(ShapeWith(withoutFog.Get()).Get()), S_OK);

    ZefPtr<XFog> fog = MakeScene<XFog>();
    ZefPtr<XSetShaderAttributeAction> action(
        static_cast<XSetShaderAttributeAction*>(XSetShaderAttributeAction::sClass.CreateInstance()));
    ASSERT_EQ(action->SetTarget(fog.Get()), S_OK);
    EXPECT_EQ(action->GetTarget(), fog.Get());
    EXPECT_EQ(action->Apply(root.Get()), S_OK);

    ASSERT_EQ(withFog->m_Attributes.GetCount(), 2u);
    // The new fog takes the slot of the old one, so the count stays at 2.
    EXPECT_EQ(withFog->m_Attributes[1], fog.Get());
    ASSERT_EQ(withoutFog->m_Attributes.GetCount(), 2u);
    // Here the fog is added after the depth test. Both shaders now hold the same fog object and
    // not copies, so a later change to it shows in both.
    EXPECT_EQ(withoutFog->m_Attributes[1], fog.Get());
}

TEST(SetShaderAttributeActionTest, WithoutATargetNothingChanges)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    ZefPtr<XSetShaderAttributeAction> action(
        static_cast<XSetShaderAttributeAction*>(XSetShaderAttributeAction::sClass.CreateInstance()));
    // No target is not an error: the walk succeeds and appends no null entry. The temporary shape
    // lasts until the end of this statement, long enough for the walk.
    EXPECT_EQ(action->Apply(ShapeWith(shader.Get()).Get()), S_OK);
    EXPECT_EQ(shader->m_Attributes.GetCount(), 0u);
}

TEST(AttributeRuleTest, EveryShaderKindReplacesByClassAndAppendsOtherwise)
{
    ZefPtr<XSimpleShader> simple = MakeScene<XSimpleShader>();
    ZefPtr<XMultiTexShader> multi = MakeScene<XMultiTexShader>();
    ZefPtr<XMultiTexFont> font = MakeScene<XMultiTexFont>();
    ZefPtr<XFog> first = MakeScene<XFog>();
    ZefPtr<XFog> second = MakeScene<XFog>();
    ZefPtr<XDepthTest> depth = MakeScene<XDepthTest>();

    // SetAttribute returns true when it replaced an attribute and false when it did not. The first
    // fog and the depth test are appended, giving a count of 2; the second fog then replaces the
    // first at index 0 and the count stays 2.
    EXPECT_FALSE(simple->SetAttribute(first.Get()));
    EXPECT_FALSE(simple->SetAttribute(depth.Get()));
    EXPECT_TRUE(simple->SetAttribute(second.Get()));
    EXPECT_EQ(simple->m_Attributes.GetCount(), 2u);
    EXPECT_EQ(simple->m_Attributes[0], second.Get());

    EXPECT_FALSE(multi->SetAttribute(first.Get()));
    // The multi-texture shader follows the same rule: append, then replace, with a count of 1.
    EXPECT_TRUE(multi->SetAttribute(second.Get()));
    EXPECT_EQ(multi->m_Attributes.GetCount(), 1u);
    EXPECT_FALSE(font->SetAttribute(depth.Get()));
    EXPECT_FALSE(font->SetAttribute(first.Get()));
    EXPECT_EQ(font->m_Attributes.GetCount(), 2u);
    // A null attribute also returns false but adds nothing, so false alone does not tell a caller
    // that something was appended.
    EXPECT_FALSE(font->SetAttribute(nullptr));
    EXPECT_EQ(font->m_Attributes.GetCount(), 2u);
}
