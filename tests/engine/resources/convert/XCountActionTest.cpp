// Counting the nodes and triangles of a graph.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XCountAction.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/graph/XDirectionalLight.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XTransform.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds small scene graphs by hand, runs a counting action over them and checks its node count,
// triangle count and result code. Helpers wrap a triangle set in a shape, with strip sets getting
// one length per strip and a primitive count that equals the number of lengths. The expected
// totals leave shapes out of the nodes and take n - 2 triangles from a strip of n vertices. Two
// further graphs, one with inconsistent strip data and one with a cycle, must end in an error code
// and one matching report.
template <class Set> ZefPtr<Set> Strips(const std::vector<uint16_t>& lengths)
{
    ZefPtr<Set> set = MakeScene<Set>();
    set->m_PrimitiveCount = uint32_t(lengths.size());
    std::copy(lengths.begin(), lengths.end(), set->m_StripLength.Edit(uint32_t(lengths.size())));
    return set;
}

ZefPtr<XShape> ShapeOf(XContainer* geometry)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetGeometry(geometry);
    return shape;
}

TEST(Count, StripsOfFourTwoAndThreeHoldThreeTriangles)
{
    // The strips give 2, 0 and 1 triangles: a strip of two vertices is valid but draws nothing, so
    // it must not pull the total below zero.
    ZefPtr<XShape> shape = ShapeOf(Strips<XTriangleStripSet>({4, 2, 3}).Get());
    ZefPtr<XCountAction> action = MakeScene<XCountAction>();
    ASSERT_EQ(action->Apply(shape.Get()), S_OK);
    EXPECT_EQ(action->GetTriangleCount(), 3u);
    EXPECT_EQ(action->GetNodeCount(), 0u) << "a shape is not counted as a node";
}

TEST(Count, CountsGroupsCoresOtherNodesAndEveryKindOfTriangleSetAfresh)
{
    ZefPtr<XTriangleSet> triangles = MakeScene<XTriangleSet>();
    triangles->m_PrimitiveCount = 5;
    ZefPtr<XIndexedTriangleSet> indexed = MakeScene<XIndexedTriangleSet>();
    indexed->m_PrimitiveCount = 2;
    ZefPtr<XShape> a = ShapeOf(triangles.Get());
    ZefPtr<XShape> b = ShapeOf(indexed.Get());
    ZefPtr<XShape> c = ShapeOf(Strips<XIndexedTriangleStripSet>({5}).Get());
    ZefPtr<XSkin> skin = MakeScene<XSkin>();
    // The skin is given a shape through the same child list as a group, so reaching the strip of
    // five proves that the walk descends into skins as well.
    EXPECT_EQ(skin->AddChild(c.Get()), S_OK);
    ZefPtr<XGroup> moved = MakeScene<XGroup>();
    moved->SetCore(MakeScene<XTransform>().Get());
    EXPECT_EQ(moved->AddChild(a.Get()), S_OK);
    EXPECT_EQ(moved->AddChild(MakeScene<XDirectionalLight>().Get()), S_OK);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    EXPECT_EQ(root->AddChild(moved.Get()), S_OK);
    EXPECT_EQ(root->AddChild(b.Get()), S_OK);
    EXPECT_EQ(root->AddChild(skin.Get()), S_OK);

    ZefPtr<XCountAction> action = MakeScene<XCountAction>();
    // The same action runs twice because the totals must restart with each Apply; if they
    // accumulated, the second pass would give 10 nodes and 20 triangles.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(action->Apply(root.Get()), S_OK);
        // Two groups and the skin, the transform core, the light.
        EXPECT_EQ(action->GetNodeCount(), 5u);
        EXPECT_EQ(action->GetTriangleCount(), 5u + 2u + 3u);
    }
}

TEST(Count, StripsWithoutTheirLengthsAreRefused)
{
    ZefPtr<XTriangleStripSet> strips = Strips<XTriangleStripSet>({4, 4});
    // Raised after the lengths were stored, so the set claims a million strips but holds two
    // lengths. Trusting the count would mean reading far past the array.
    strips->m_PrimitiveCount = 1000000;
    ZefPtr<XShape> shape = ShapeOf(strips.Get());
    ZefPtr<XCountAction> action = MakeScene<XCountAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(shape.Get()), E_INVALIDARG);
    EXPECT_EQ(errors.Occurrences("has 2 strip lengths"), 1) << errors.Text();
}

} // namespace

namespace {

TEST(Count, AGraphThatContainsItselfIsRefused)
{
    ZefPtr<XGroup> loop = MakeScene<XGroup>();
    // AddChild accepts the group as its own child, so it is the walk that has to notice the
    // endless nesting and stop.
    EXPECT_EQ(loop->AddChild(loop.Get()), S_OK);
    ZefPtr<XCountAction> action = MakeScene<XCountAction>();
    ErrorReportCapture errors;
    EXPECT_EQ(action->Apply(loop.Get()), E_FAIL);
    EXPECT_EQ(errors.Occurrences("nested deeper"), 1);
    EXPECT_EQ(loop->m_Children.Remove(0), S_OK); // break the loop so the group can go
}

} // namespace
