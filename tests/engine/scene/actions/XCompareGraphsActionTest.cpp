// The compare action: graphs equal to themselves, deep against identity comparison, render
// tests that are switched off standing in for each other, differences of shape, and loops.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XCompareGraphsAction.h"
#include "engine/scene/data/attributes/XAlphaTest.h"
#include "engine/scene/data/attributes/XDepthTest.h"
#include "engine/scene/data/attributes/XFog.h"
#include "engine/scene/data/attributes/XStencilTest.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

namespace {
ZefPtr<XSimpleShader> FoggyShader(float start)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    ZefPtr<XFog> fog = MakeScene<XFog>();
    fog->SetStart(start);
    shader->m_Attributes.Append(fog.Get());
    return shader;
}

ZefPtr<XGroup> GraphWith(XSimpleShader* shader, const char* shapeName = "shape")
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->m_Name = shapeName;
    shape->SetShader(shader);
    root->AddChild(shape.Get());
    return root;
}

class CompareGraphsActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        compare = ZefPtr<XCompareGraphsAction>(
            static_cast<XCompareGraphsAction*>(XCompareGraphsAction::sClass.CreateInstance()));
        ASSERT_NE(compare.Get(), nullptr);
    }
    ZefResult Compare(XContainer* reference, XContainer* graph, uint32_t mode)
    {
        compare->SetTarget(reference);
        compare->SetCompareMode(mode);
        return compare->Apply(graph);
    }
    ZefPtr<XCompareGraphsAction> compare;
};
} // namespace

TEST_F(CompareGraphsActionTest, AGraphEqualsItselfInBothModes)
{
    ZefPtr<XGroup> graph = GraphWith(FoggyShader(1).Get());
    EXPECT_EQ(Compare(graph.Get(), graph.Get(), XCompareGraphsAction::kCompareDeep), 0);
    EXPECT_EQ(Compare(graph.Get(), graph.Get(), XCompareGraphsAction::kCompareIdentity), 0);
    EXPECT_EQ(compare->GetTarget(), graph.Get());
    EXPECT_EQ(compare->GetCompareMode(), XCompareGraphsAction::kCompareIdentity);
}

TEST_F(CompareGraphsActionTest, EqualButDistinctShadersAreEqualOnlyWhenComparedDeeply)
{
    ZefPtr<XGroup> a = GraphWith(FoggyShader(1).Get());
    ZefPtr<XGroup> b = GraphWith(FoggyShader(1).Get());
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 0);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareIdentity), 1);
}

TEST_F(CompareGraphsActionTest, DifferencesAnywhereMakeGraphsUnequal)
{
    ZefPtr<XGroup> reference = GraphWith(FoggyShader(1).Get());
    struct Case
    {
        const char* Name;
        ZefPtr<XContainer> Graph;
    };
    ZefPtr<XGroup> extraChild = GraphWith(FoggyShader(1).Get());
    extraChild->AddChild(MakeScene<XShape>().Get());
    ZefPtr<XGroup> noShader = GraphWith(nullptr);
    const Case cases[] = {
        {"field deep down", ZefPtr<XContainer>(GraphWith(FoggyShader(2).Get()).Get())},
        {"node name", ZefPtr<XContainer>(GraphWith(FoggyShader(1).Get(), "other").Get())},
        {"child count", ZefPtr<XContainer>(extraChild.Get())},
        {"missing reference", ZefPtr<XContainer>(noShader.Get())},
        {"other class", ZefPtr<XContainer>(MakeScene<XInteriorNode>().Get())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Compare(reference.Get(), c.Graph.Get(), XCompareGraphsAction::kCompareDeep), 1);
    }
    EXPECT_EQ(Compare(noShader.Get(), reference.Get(), XCompareGraphsAction::kCompareDeep), 1);
    EXPECT_EQ(Compare(reference.Get(), nullptr, XCompareGraphsAction::kCompareDeep), 1);
    EXPECT_EQ(Compare(nullptr, reference.Get(), XCompareGraphsAction::kCompareDeep), 1);
    EXPECT_EQ(Compare(nullptr, nullptr, XCompareGraphsAction::kCompareDeep), 0);
}

TEST_F(CompareGraphsActionTest, DisabledDepthAndStencilTestsAreEqualWhateverTheirFunction)
{
    ZefPtr<XDepthTest> a = MakeScene<XDepthTest>();
    ZefPtr<XDepthTest> b = MakeScene<XDepthTest>();
    a->SetCompareFunction(kCompareFunctionLess);
    b->SetCompareFunction(kCompareFunctionGreater);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 1);
    a->SetEnable(false);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 1);
    b->SetEnable(false);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 0);

    ZefPtr<XStencilTest> s = MakeScene<XStencilTest>();
    ZefPtr<XStencilTest> t = MakeScene<XStencilTest>();
    t->SetRefValue(9);
    EXPECT_EQ(Compare(s.Get(), t.Get(), XCompareGraphsAction::kCompareDeep), 0);
    t->SetEnable(true);
    EXPECT_EQ(Compare(s.Get(), t.Get(), XCompareGraphsAction::kCompareDeep), 1);
}

TEST_F(CompareGraphsActionTest, DisabledAlphaTestsAreEqualOnlyWithTheDefaultMark)
{
    ZefPtr<XAlphaTest> a = MakeScene<XAlphaTest>();
    ZefPtr<XAlphaTest> b = MakeScene<XAlphaTest>();
    b->SetCompareFunction(kCompareFunctionGreater);
    a->SetDefaultMark(true);
    b->SetDefaultMark(true);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 0);
    b->SetDefaultMark(false);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 1);
}

TEST_F(CompareGraphsActionTest, RulesApplyInsideGraphs)
{
    ZefPtr<XSimpleShader> first = MakeScene<XSimpleShader>();
    ZefPtr<XSimpleShader> second = MakeScene<XSimpleShader>();
    ZefPtr<XDepthTest> off = MakeScene<XDepthTest>();
    off->SetEnable(false);
    ZefPtr<XDepthTest> otherOff = MakeScene<XDepthTest>();
    otherOff->SetEnable(false);
    otherOff->SetFarZ(0.5f);
    first->m_Attributes.Append(off.Get());
    second->m_Attributes.Append(otherOff.Get());
    EXPECT_EQ(Compare(GraphWith(first.Get()).Get(), GraphWith(second.Get()).Get(), XCompareGraphsAction::kCompareDeep),
              0);
}

TEST_F(CompareGraphsActionTest, GraphsThatLoopBackCompareWithoutRunningAway)
{
    ZefPtr<XGroup> a = GraphWith(FoggyShader(1).Get());
    ZefPtr<XGroup> b = GraphWith(FoggyShader(1).Get());
    a->AddChild(a.Get());
    b->AddChild(b.Get());
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 0);
    b->m_Children.Append(nullptr);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 1);
    a->m_Children.Remove(1);
    b->m_Children.Remove(1);
}
