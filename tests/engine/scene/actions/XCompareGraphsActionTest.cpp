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
// Compares pairs of small graphs and expects 0 for equal and 1 for different. FoggyShader and
// GraphWith build a group, a shape and a shader with one fog attribute, so two calls with the same
// arguments give graphs with equal values but separate objects. The Compare helper sets the
// reference graph and the mode and then applies the action to the other graph, which lets one
// action serve many comparisons. Depth, stencil and alpha tests are also compared directly,
// without a graph around them.
ZefPtr<XSimpleShader> FoggyShader(float start)
{
    ZefPtr<XSimpleShader> shader = MakeScene<XSimpleShader>();
    ZefPtr<XFog> fog = MakeScene<XFog>();
    fog->SetStart(start);
    EXPECT_EQ(shader->m_Attributes.Append(fog.Get()), S_OK);
    return shader;
}

// A null shader is allowed and yields a shape without one. The returned root keeps the shape alive
// after the local pointer is gone.
ZefPtr<XGroup> GraphWith(XSimpleShader* shader, const char* shapeName = "shape")
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->m_Name = shapeName;
    shape->SetShader(shader);
    EXPECT_EQ(root->AddChild(shape.Get()), S_OK);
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
    // Target and mode are set anew on each call, so nothing carries over from the comparison
    // before. The result of Apply is the verdict itself: 0 for equal, 1 for different.
    ZefResult Compare(XContainer* reference, XContainer* graph, uint32_t mode)
    {
        EXPECT_EQ(compare->SetTarget(reference), S_OK);
        EXPECT_EQ(compare->SetCompareMode(mode), S_OK);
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
    // Every object in b is separate from its counterpart in a, so comparing by identity finds a
    // difference that comparing by value does not.
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareIdentity), 1);
}

TEST_F(CompareGraphsActionTest, DifferencesAnywhereMakeGraphsUnequal)
{
    ZefPtr<XGroup> reference = GraphWith(FoggyShader(1).Get());
    struct Case
    {
        const char* Name;
        // Holds a reference, because most graphs in the table are temporaries that would otherwise
        // be gone before the loop runs.
        ZefPtr<XContainer> Graph;
    };
    ZefPtr<XGroup> extraChild = GraphWith(FoggyShader(1).Get());
    EXPECT_EQ(extraChild->AddChild(MakeScene<XShape>().Get()), S_OK);
    ZefPtr<XGroup> noShader = GraphWith(nullptr);
    const Case cases[] = {
        {"field deep down", ZefPtr<XContainer>(GraphWith(FoggyShader(2).Get()).Get())},
        {"node name", ZefPtr<XContainer>(GraphWith(FoggyShader(1).Get(), "other").Get())},
        {"child count", ZefPtr<XContainer>(extraChild.Get())},
        {"missing reference", ZefPtr<XContainer>(noShader.Get())},
        {"other class", ZefPtr<XContainer>(MakeScene<XInteriorNode>().Get())},
    };
    for (const Case& c : cases) {
        // Adds the case name to a failure message, as the checks in the loop share one line.
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Compare(reference.Get(), c.Graph.Get(), XCompareGraphsAction::kCompareDeep), 1);
    }
    // The same pair as in the table with the sides swapped: a shader missing from the reference
    // counts as much as one missing from the graph.
    EXPECT_EQ(Compare(noShader.Get(), reference.Get(), XCompareGraphsAction::kCompareDeep), 1);
    EXPECT_EQ(Compare(reference.Get(), nullptr, XCompareGraphsAction::kCompareDeep), 1);
    EXPECT_EQ(Compare(nullptr, reference.Get(), XCompareGraphsAction::kCompareDeep), 1);
    // Null against null is equal, while null on one side only is a difference.
    EXPECT_EQ(Compare(nullptr, nullptr, XCompareGraphsAction::kCompareDeep), 0);
}

TEST_F(CompareGraphsActionTest, DisabledDepthAndStencilTestsAreEqualWhateverTheirFunction)
{
    ZefPtr<XDepthTest> a = MakeScene<XDepthTest>();
    ZefPtr<XDepthTest> b = MakeScene<XDepthTest>();
    a->SetCompareFunction(kCompareFunctionLess);
    b->SetCompareFunction(kCompareFunctionGreater);
    // Neither test has been switched off yet, so Less against Greater counts.
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 1);
    a->SetEnable(false);
    // One test is off and the other on, which is a difference in itself. Only when both are off
    // does the function stop mattering.
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 1);
    b->SetEnable(false);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 0);

    ZefPtr<XStencilTest> s = MakeScene<XStencilTest>();
    ZefPtr<XStencilTest> t = MakeScene<XStencilTest>();
    t->SetRefValue(9);
    // Neither stencil test was switched on, so the reference value 9 has no effect until t is
    // enabled below.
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
    // The functions still differ here, but with the default mark on both sides they are passed
    // over.
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 0);
    b->SetDefaultMark(false);
    // Taking the mark from one side is enough to make the pair unequal again.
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
    // The far value is the difference planted between the two tests. Both are off, so it must be
    // passed over, even though they are reached through group, shape and shader.
    otherOff->SetFarZ(0.5f);
    EXPECT_EQ(first->m_Attributes.Append(off.Get()), S_OK);
    EXPECT_EQ(second->m_Attributes.Append(otherOff.Get()), S_OK);
    // The temporary graphs live until the end of this full expression, so the raw pointers stay
    // valid during the comparison.
    EXPECT_EQ(Compare(GraphWith(first.Get()).Get(), GraphWith(second.Get()).Get(), XCompareGraphsAction::kCompareDeep),
              0);
}

TEST_F(CompareGraphsActionTest, GraphsThatLoopBackCompareWithoutRunningAway)
{
    ZefPtr<XGroup> a = GraphWith(FoggyShader(1).Get());
    ZefPtr<XGroup> b = GraphWith(FoggyShader(1).Get());
    // Each root becomes its own second child, at index 1 after the shape. A walk that did not
    // notice pairs it had already met would go round here without end.
    EXPECT_EQ(a->AddChild(a.Get()), S_OK);
    EXPECT_EQ(b->AddChild(b.Get()), S_OK);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 0);
    // The graph b now has three children against two in a, so the null element must count as a
    // difference.
    EXPECT_EQ(b->m_Children.Append(nullptr), S_OK);
    EXPECT_EQ(Compare(a.Get(), b.Get(), XCompareGraphsAction::kCompareDeep), 1);
    // Index 1 is the link from each root to itself. While it stands, the root holds a reference to
    // itself and would not be freed.
    EXPECT_EQ(a->m_Children.Remove(1), S_OK);
    EXPECT_EQ(b->m_Children.Remove(1), S_OK);
}
