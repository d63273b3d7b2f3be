// Pruning removes shapes without geometry and the nodes left empty, keeps precious ones, and
// refuses a graph that loops back on itself.
#include "tests/engine/scene/SceneTestEnvironment.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XConvertSkeletonAction.h"
#include "engine/resources/convert/XPruneAction.h"
#include "engine/resources/convert/ZefPreciousMark.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XTransform.h"

#include <gtest/gtest.h>

namespace {

// These tests build small scene graphs, run a prune action over them and check which children are
// left. Shape makes a leaf with or without geometry, PrunedGroupOf puts nodes under a group, and
// MarkPrecious sets the flag that protects a node from removal. Apply removes children from their
// parents, while its verdict on the root itself is read from GetKeep. The last test runs the
// skeleton action over a similar graph and expects it to stay as it was.
ZefPtr<XShape> Shape(bool withGeometry)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    // The temporary pointer lets go at the end of the statement, so the shape holds the only
    // reference to its geometry. The reference count checked in the last test relies on this.
    if (withGeometry)
        shape->SetGeometry(MakeScene<XTriangleSet>().Get());
    return shape;
}

// Builds the graph that a test will prune; nothing is pruned here. The children keep the order of
// the list.
ZefPtr<XGroup> PrunedGroupOf(std::initializer_list<XNode*> children)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    for (XNode* child : children) {
        EXPECT_EQ(group->AddChild(child), S_OK);
    }
    return group;
}

void MarkPrecious(XContainer* object)
{
    // Adds the bit to the flags already there. The cast is needed because the OR is done in int.
    object->SetInternalFlags(uint8_t(object->GetInternalFlags() | kContainerPrecious));
}

TEST(Prune, RemovesTheShapeWithoutGeometryAndKeepsTheGroup)
{
    ZefPtr<XShape> a = Shape(true), empty = Shape(false), c = Shape(true);
    ZefPtr<XGroup> group = PrunedGroupOf({a.Get(), empty.Get(), c.Get()});
    ZefPtr<XPruneAction> action = MakeScene<XPruneAction>();
    EXPECT_EQ(action->Apply(group.Get()), S_OK);
    EXPECT_TRUE(action->GetKeep());
    ASSERT_EQ(group->GetChildCount(), 2u);
    // The empty shape stood between the other two, so this also shows that the rest move up and
    // keep their order.
    EXPECT_EQ(group->GetChild(0), a.Get());
    EXPECT_EQ(group->GetChild(1), c.Get());
}

TEST(Prune, RemovesAGroupLeftEmptyUnlessItIsPrecious)
{
    for (bool precious : {false, true}) {
        SCOPED_TRACE(precious ? "precious" : "plain");
        ZefPtr<XShape> e1 = Shape(false), e2 = Shape(false), kept = Shape(true);
        ZefPtr<XGroup> inner = PrunedGroupOf({e1.Get(), e2.Get()});
        if (precious)
            MarkPrecious(inner.Get());
        ZefPtr<XGroup> root = PrunedGroupOf({inner.Get(), kept.Get()});
        ZefPtr<XPruneAction> action = MakeScene<XPruneAction>();
        EXPECT_EQ(action->Apply(root.Get()), S_OK);
        // The inner group loses its empty shapes in both rounds; being precious protects the
        // group, not its children. The local pointer keeps it alive for this check even after the
        // root has dropped it.
        EXPECT_EQ(inner->GetChildCount(), 0u);
        EXPECT_EQ(root->GetChildCount(), precious ? 2u : 1u);
        // The cast gives both branches a common type, since a group pointer and a shape pointer do
        // not convert to each other.
        EXPECT_EQ(root->GetChild(0), precious ? static_cast<XNode*>(inner.Get()) : kept.Get());
    }
}

TEST(Prune, ARootLeftEmptyStaysButIsJudgedNotWorthKeeping)
{
    ZefPtr<XShape> empty = Shape(false);
    ZefPtr<XGroup> root = PrunedGroupOf({empty.Get()});
    ZefPtr<XPruneAction> action = MakeScene<XPruneAction>();
    EXPECT_EQ(action->Apply(root.Get()), S_OK);
    // The root has no parent here to take it out of, so the verdict is all that tells the caller
    // that nothing worth keeping is left.
    EXPECT_FALSE(action->GetKeep());
    EXPECT_EQ(root->GetChildCount(), 0u);
}

TEST(Prune, AGroupWithACoreIsJudgedThroughItsCoreAndAPreciousCoreKeepsIt)
{
    for (bool precious : {false, true}) {
        SCOPED_TRACE(precious ? "precious core" : "plain core");
        ZefPtr<XShape> empty = Shape(false);
        ZefPtr<XGroup> moved = PrunedGroupOf({empty.Get()});
        ZefPtr<XTransform> transform = MakeScene<XTransform>();
        // The mark goes on the core and not on the group, so the group can stay only if its core
        // is asked.
        if (precious)
            MarkPrecious(transform.Get());
        moved->SetCore(transform.Get());
        ZefPtr<XShape> kept = Shape(true);
        ZefPtr<XGroup> root = PrunedGroupOf({moved.Get(), kept.Get()});
        ZefPtr<XPruneAction> action = MakeScene<XPruneAction>();
        EXPECT_EQ(action->Apply(root.Get()), S_OK);
        // The empty shape goes in both rounds; the core decides only whether the group around it
        // stays.
        EXPECT_EQ(moved->GetChildCount(), 0u);
        EXPECT_EQ(root->GetChildCount(), precious ? 2u : 1u);
    }
}

TEST(Prune, AGraphThatContainsItselfIsRefused)
{
    ZefPtr<XGroup> loop = MakeScene<XGroup>();
    ZefPtr<XShape> kept = Shape(true);
    EXPECT_EQ(loop->AddChild(kept.Get()), S_OK);
    // The group is now its own child, so a walk without a depth limit would never come back.
    EXPECT_EQ(loop->AddChild(loop.Get()), S_OK);
    ZefPtr<XPruneAction> action = MakeScene<XPruneAction>();
    ErrorReportCapture errors;
    // The refusal comes from the nesting limit and is reported once, not once for each level on
    // the way back.
    EXPECT_EQ(action->Apply(loop.Get()), E_FAIL);
    EXPECT_EQ(errors.Occurrences("nested deeper"), 1);
    EXPECT_EQ(loop->GetChildCount(), 2u) << "nothing is removed from a refused graph";
    EXPECT_EQ(loop->m_Children.Remove(1), S_OK); // break the loop so the group can go
}

TEST(Prune, SettingsAreKeptAndTheReservedOperationIsNotBuilt)
{
    ZefPtr<XPruneAction> action = MakeScene<XPruneAction>();
    ZefPtr<XGroup> user = MakeScene<XGroup>();
    EXPECT_EQ(action->SetUserObject(user.Get()), S_OK);
    EXPECT_EQ(action->GetUserObject(), user.Get());
    EXPECT_EQ(action->SetKeep(true), S_OK);
    EXPECT_TRUE(action->GetKeep());
    // This operation answers that it is not implemented, whatever the settings made before it.
    EXPECT_EQ(action->SetOptions(0, 0, nullptr), E_NOTIMPL);
}

TEST(ConvertSkeleton, WalksTheGraphAndChangesNothing)
{
    ZefPtr<XShape> a = Shape(true), empty = Shape(false);
    ZefPtr<XGroup> root = PrunedGroupOf({a.Get(), empty.Get()});
    ZefPtr<XConvertSkeletonAction> action = MakeScene<XConvertSkeletonAction>();
    EXPECT_EQ(action->GetFrameDepth(), 0u);
    EXPECT_EQ(action->Apply(root.Get()), S_OK);
    // The depth goes from 0 to 1 for a root that holds only shapes.
    EXPECT_EQ(action->GetFrameDepth(), 1u);
    // The shape without geometry is still there, where the prune action would have removed it.
    EXPECT_EQ(root->GetChildCount(), 2u);
    // Still only the shape's own reference: the walk kept none to the geometry.
    EXPECT_EQ(a->m_Geometry->GetRefCount(), 1);
}

} // namespace
