// The default traversal every action inherits: children, groups and their cores, detail and
// selector cores, traversal masks, the platform selector, shapes, skins, display lists, bin
// groups, transforms brought up to date before use, and the early stop.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XAction.h"
#include "engine/scene/actions/XSceneDataTraversal.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XDetail.h"
#include "engine/scene/graph/XDetailSwitch.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XProxy.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSwitch.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/XTraversalMask.h"
#include "tests/support/ErrorReportCapture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// Notes the names of the shapes and proxies it reaches, and the matrix of every matrix core.
class TVisitAction : public XAction
{
    ZEF_DECLARE_CLASS(TVisitAction, XAction, "{e3656052-fda5-499f-a1c2-2a72f57f3288}")
public:
    // Grows across calls to Apply and is never cleared by the action itself, so a test that
    // applies one action twice has to clear it in between or use a new action.
    std::vector<std::string> Visited;
    // Copies in walk order, taken when the core is handled. A later change to a core does not
    // alter an entry already stored here.
    std::vector<XMatrix43> Matrices;

    // Does not descend: whatever this handler serves is a leaf of the walk, even a group with
    // children. The cast to XNode is unchecked, so bind it only to node classes, not to cores.
    static ZefResult NoteNode(XAction* action, XContainer* node)
    {
        static_cast<TVisitAction*>(action)->Visited.push_back(static_cast<XNode*>(node)->m_Name.GetText());
        return S_OK;
    }
    // Stores the matrix and then walks the current group itself. Without that last call a group
    // with a matrix core would lose its children, because nothing else visits them once this
    // handler has taken the core.
    static ZefResult NoteMatrix(XAction* action, XContainer* core)
    {
        static_cast<TVisitAction*>(action)->Matrices.push_back(static_cast<XMatrix*>(core)->m_Matrix);
        return XAction::TraverseCurrentGroup(action, core);
    }
    // Leaves no trace and visits nothing. If it ever won over the root's rule, both Matrices and
    // Visited would stay empty below a transform, which the transform tests would notice.
    static ZefResult IgnoreTransform(XAction*, XContainer*) { return S_OK; }
};
ZEF_IMPLEMENT_CLASS(TVisitAction, XAction)

namespace {
// In a method table a weak row also serves subclasses that have no better row, despite the word
// Exact in its mode; a run-time entry with the same mode serves its class alone. The row with the
// null class ends the table.
const XActionMethodRow kVisitRows[] = {
    {&XShape::kClassGuid, &TVisitAction::NoteNode, kActionModeExact, 0},
    {&XProxy::kClassGuid, &TVisitAction::NoteNode, kActionModeExact, 0},
    {&XMatrix::kClassGuid, &TVisitAction::NoteMatrix, kActionModeExact, 0},
    // A weak row for transforms loses against the root's strong one.
    {&XTransform::kClassGuid, &TVisitAction::IgnoreTransform, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(TVisitAction, kVisitRows)

// Names only interior nodes: groups and the nodes derived from them take its handler too.
class TInteriorAction : public TVisitAction
{
    ZEF_DECLARE_CLASS(TInteriorAction, TVisitAction, "{ddb53371-b634-4a64-9432-897bb3c4959e}")
};
ZEF_IMPLEMENT_CLASS(TInteriorAction, TVisitAction)
namespace {
// Adds one row to those inherited from TVisitAction, so shapes, proxies and matrices are still
// handled as above. Since NoteNode does not descend, an interior node is now named in place of its
// children.
const XActionMethodRow kInteriorRows[] = {
    {&XInteriorNode::kClassGuid, &TVisitAction::NoteNode, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace
ZEF_ACTION_METHODS(TInteriorAction, kInteriorRows)

namespace {

ZefPtr<TVisitAction> MakeVisitor()
{
    return ZefPtr<TVisitAction>(static_cast<TVisitAction*>(TVisitAction::CreateObject()));
}

// The name is what NoteNode writes down, so it is how the expected lists identify a node.
template <class T> ZefPtr<T> TraversalNamed(const char* name)
{
    ZefPtr<T> node = MakeScene<T>();
    node->m_Name = name;
    return node;
}

// A group with the given core and one named shape per child name.
template <class Core> ZefPtr<XGroup> GroupWith(Core* core, std::initializer_list<const char*> children)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    // The core may be null, which gives a plain group. Callers often pass a core held only by a
    // temporary, and rely on the group to keep it alive after that temporary is gone.
    group->SetCore(core);
    for (const char* name : children) {
        EXPECT_EQ(group->AddChild(TraversalNamed<XShape>(name).Get()), S_OK);
    }
    return group;
}

// Uses a new action for each call, so no names or run-time handlers carry over from an earlier
// walk. A wrong result is reported without ending the test, and the names gathered so far are
// still returned.
std::vector<std::string> Visit(XContainer* root, ZefResult expected = S_OK)
{
    ZefPtr<TVisitAction> action = MakeVisitor();
    EXPECT_EQ(action->Apply(root), expected);
    return action->Visited;
}

using Names = std::vector<std::string>;

} // namespace

TEST(XActionTraversal, InteriorNodesAndGroupsVisitChildrenInOrder)
{
    ZefPtr<XInteriorNode> root = MakeScene<XInteriorNode>();
    EXPECT_EQ(root->AddChild(TraversalNamed<XShape>("a").Get()), S_OK);
    // The template argument is spelled out because the core type cannot be deduced from nullptr.
    // Placed between "a" and "d", this group shows that the walk goes depth first: "b" and "c"
    // come before the next sibling.
    ZefPtr<XGroup> plain = GroupWith<XCore>(nullptr, {"b", "c"});
    EXPECT_EQ(root->AddChild(plain.Get()), S_OK);
    EXPECT_EQ(root->AddChild(TraversalNamed<XShape>("d").Get()), S_OK);
    EXPECT_EQ(Visit(root.Get()), (Names{"a", "b", "c", "d"}));
}

TEST(XActionTraversal, NestedCoresWalkTheirOwnGroups)
{
    // The inner group sits between two shapes of the outer one. "last" is reached only if the walk
    // takes up the outer group again after the inner one is finished.
    ZefPtr<XGroup> inner = GroupWith(MakeScene<XSwitch>().Get(), {"inner"});
    ZefPtr<XGroup> outer = GroupWith(MakeScene<XSwitch>().Get(), {"first"});
    EXPECT_EQ(outer->AddChild(inner.Get()), S_OK);
    EXPECT_EQ(outer->AddChild(TraversalNamed<XShape>("last").Get()), S_OK);
    // The switch ignores ChildMask: every child is visited.
    EXPECT_EQ(Visit(outer.Get()), (Names{"first", "inner", "last"}));
}

TEST(XActionTraversal, DetailSelectsOneChild)
{
    struct Case
    {
        const char* Name;
        float Detail;
        // The arrays behind these lists live as long as the cases array, because brace
        // initialisation of an aggregate extends their lifetime.
        std::initializer_list<const char*> Children;
        Names Expected;
    };
    const Case cases[] = {
        {"negative raised to the first", -3.2f, {"c0", "c1", "c2"}, {"c0"}},
        {"floor of the detail", 1.7f, {"c0", "c1", "c2"}, {"c1"}},
        {"lowered to the last", 2.9f, {"c0", "c1"}, {"c1"}},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), {"c0", "c1"}, {"c0"}},
        {"infinite", std::numeric_limits<float>::infinity(), {"c0", "c1"}, {"c1"}},
        {"no children", 0.0f, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XDetail> detail = MakeScene<XDetail>();
        detail->m_Detail = c.Detail;
        ZefPtr<XGroup> group = GroupWith(detail.Get(), c.Children);
        EXPECT_EQ(Visit(group.Get()), c.Expected);
        // A detail switch takes the detail handler.
        ZefPtr<XDetailSwitch> sw = MakeScene<XDetailSwitch>();
        sw->m_Detail = c.Detail;
        ZefPtr<XGroup> switched = GroupWith(sw.Get(), c.Children);
        EXPECT_EQ(Visit(switched.Get()), c.Expected);
    }
}

TEST(XActionTraversal, ChildSelectorVisitsAllUnlessAnActionSelects)
{
    ZefPtr<XChildSelector> selector = MakeScene<XChildSelector>();
    // Counts from zero, so 1 means "c1". The inherited handler ignores the field, and all three
    // children are expected.
    selector->m_SelectedChild = 1;
    ZefPtr<XGroup> group = GroupWith(selector.Get(), {"c0", "c1", "c2"});
    EXPECT_EQ(Visit(group.Get()), (Names{"c0", "c1", "c2"}));

    ZefPtr<TVisitAction> selecting = MakeVisitor();
    // The entry belongs to this action alone; the visitor made by Visit above keeps the handler
    // that visits everything.
    ASSERT_EQ(selecting->GetDispatchTable()->AddHandler(&XChildSelector::sClass,
                                                        &XSceneDataTraversal::VisitSelectedChild, kActionModeInherit),
              S_OK);
    EXPECT_EQ(selecting->Apply(group.Get()), S_OK);
    EXPECT_EQ(selecting->Visited, (Names{"c1"}));

    // Past the last of three children. Unlike the detail rule, the selection is not lowered to the
    // last child: nothing is visited, and the walk still succeeds.
    selector->m_SelectedChild = 5;
    selecting->Visited.clear();
    EXPECT_EQ(selecting->Apply(group.Get()), S_OK);
    EXPECT_TRUE(selecting->Visited.empty());
}

// The children are visited when the mask and the action's flags share a bit. Bit 2 gives flags
// 0x4, which meets mask 0x4; bit 0 gives 0x1, which does not. 0x7FFFFFFF holds every bit but 31.
TEST(XActionTraversal, TraversalMaskAgainstTheActionsFlags)
{
    struct Case
    {
        const char* Name;
        uint32_t Mask;
        uint32_t ActionBit; // the one flag bit the action has
        bool Visible;
    };
    const Case cases[] = {
        {"default mask, default action", 0x7FFFFFFF, 0, true},
        {"default mask hides from bit 31 only", 0x7FFFFFFF, 31, false},
        {"mask of another bit", 0x4, 0, false},
        {"matching bit", 0x4, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XTraversalMask> mask = MakeScene<XTraversalMask>();
        mask->m_Mask = c.Mask;
        ZefPtr<XGroup> group = GroupWith(mask.Get(), {"child"});
        ZefPtr<TVisitAction> action = MakeVisitor();
        // A new action starts with bit 0 set, which would make the bit 31 case visible through the
        // default mask. Clearing must come before setting: in the cases that use bit 0, the
        // reverse order would leave no flag at all.
        EXPECT_EQ(action->SetFlag(0, false), S_OK);
        EXPECT_EQ(action->SetFlag(c.ActionBit, true), S_OK);
        EXPECT_EQ(action->Apply(group.Get()), S_OK);
        EXPECT_EQ(action->Visited.size(), c.Visible ? 1u : 0u);
    }
}

TEST(XActionTraversal, PlatformSelectorKeepsThisPlatformsSubtree)
{
    struct Case
    {
        uint32_t Platform;
        bool Visible;
    };
    // The subtree is kept when the value includes PC, alone or with others, so these expectations
    // hold for a PC build of the tests only.
    const Case cases[] = {
        {kPlatformNone, false}, {kPlatformPC, true},      {kPlatformPS2, false},      {kPlatformPC_PS2, true},
        {kPlatformXbox, false}, {kPlatformPC_Xbox, true}, {kPlatformPS2_Xbox, false}, {kPlatformAll, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Platform);
        ZefPtr<XPlatformSelector> selector = MakeScene<XPlatformSelector>();
        selector->m_Platform = c.Platform;
        EXPECT_EQ(selector->AddChild(TraversalNamed<XShape>("pc").Get()), S_OK);
        EXPECT_EQ(Visit(selector.Get()).size(), c.Visible ? 1u : 0u);
    }
}

TEST(XActionTraversal, ShapeVisitsShaderThenGeometry)
{
    ZefPtr<XShape> shape = TraversalNamed<XShape>("shape");
    ZefPtr<TVisitAction> action = MakeVisitor();
    // The shape handler is called below without going through Apply, so the handlers are refreshed
    // by hand before it has anything to dispatch.
    action->RefreshHandlers();
    // This action notes shapes itself; the root's shape handler is called directly here.
    EXPECT_EQ(XAction::ApplyToShape(action.Get(), shape.Get()), S_OK);
    // A shape with neither shader nor geometry is valid: both are passed over and the result is
    // success.
    EXPECT_TRUE(action->Visited.empty());
    // Proxies serve as both parts because NoteNode records them by name, which makes the order
    // visible.
    shape->SetShader(TraversalNamed<XProxy>("shader").Get());
    shape->SetGeometry(TraversalNamed<XProxy>("geometry").Get());
    EXPECT_EQ(XAction::ApplyToShape(action.Get(), shape.Get()), S_OK);
    EXPECT_EQ(action->Visited, (Names{"shader", "geometry"}));
}

TEST(XActionTraversal, SkinVisitsItsSkeletonFirst)
{
    ZefPtr<XSkin> skin = MakeScene<XSkin>();
    EXPECT_EQ(skin->AddChild(TraversalNamed<XShape>("body").Get()), S_OK);
    // Set after the child was added, so the expected order comes from the skin's rule and not from
    // the order of these calls.
    skin->SetSkeleton(TraversalNamed<XProxy>("skeleton").Get());
    EXPECT_EQ(Visit(skin.Get()), (Names{"skeleton", "body"}));
}

TEST(XActionTraversal, DisplayListReplaysItsEntries)
{
    ZefPtr<XShape> a = TraversalNamed<XShape>("a");
    ZefPtr<XShape> b = TraversalNamed<XShape>("b");
    ZefPtr<XDisplayList> list = MakeScene<XDisplayList>();
    ASSERT_EQ(list->Append(a.Get()), S_OK);
    ASSERT_EQ(list->Append(b.Get()), S_OK);
    // The same shape a second time. The list keeps duplicates as separate entries and replays them
    // in the order they were appended.
    ASSERT_EQ(list->Append(a.Get()), S_OK);
    EXPECT_EQ(Visit(list.Get()), (Names{"a", "b", "a"}));
}

TEST(XActionTraversal, BinGroupsRunTheActionsGroupHandler)
{
    ZefPtr<XBinSelector> selector = MakeScene<XBinSelector>();
    EXPECT_EQ(selector->AddChild(TraversalNamed<XShape>("s").Get()), S_OK);
    ZefPtr<XBinModifier> modifier = MakeScene<XBinModifier>();
    EXPECT_EQ(modifier->AddChild(TraversalNamed<XShape>("m").Get()), S_OK);
    EXPECT_EQ(Visit(selector.Get()), (Names{"s"}));
    EXPECT_EQ(Visit(modifier.Get()), (Names{"m"}));

    // Replacing the group handler on one action changes what the bin groups do there too.
    ZefPtr<TVisitAction> action = MakeVisitor();
    // An exact run-time entry reaches no subclass, so it cannot serve the selector directly. The
    // note can only come from the selector's own handler passing it to whatever handler this
    // action has for XGroup. "s" is missing from the result because NoteNode does not descend.
    EXPECT_EQ(action->GetDispatchTable()->AddHandler(&XGroup::sClass, &TVisitAction::NoteNode, kActionModeExact), S_OK);
    selector->m_Name = "selector";
    EXPECT_EQ(action->Apply(selector.Get()), S_OK);
    EXPECT_EQ(action->Visited, (Names{"selector"}));
}

TEST(XActionTraversal, TransformsAreBroughtUpToDateBeforeUse)
{
    ZefPtr<XTransform> transform = MakeScene<XTransform>();
    transform->SetTranslate({1.0f, 2.0f, 3.0f});
    ZefPtr<XGroup> group = GroupWith(transform.Get(), {"child"});
    ZefPtr<TVisitAction> action = MakeVisitor();
    // The setter only marks the transform as modified; the matrix is worked out during the walk,
    // which clears the mark.
    ASSERT_TRUE(ZefIsModified(transform.Get()));
    EXPECT_EQ(action->Apply(group.Get()), S_OK);
    EXPECT_FALSE(ZefIsModified(transform.Get()));
    // The action's own weak transform row lost: the matrix core handler saw the new matrix.
    ASSERT_EQ(action->Matrices.size(), 1u);
    EXPECT_EQ(action->Matrices[0].T, (XVector3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(action->Visited, (Names{"child"}));

    // A matrix written directly stands until a source field changes.
    transform->m_Matrix.T = {9.0f, 9.0f, 9.0f};
    action->Matrices.clear();
    EXPECT_EQ(action->Apply(group.Get()), S_OK);
    EXPECT_EQ(action->Matrices[0].T, (XVector3{9.0f, 9.0f, 9.0f}));
    // Marks the transform as modified again, so the next walk rebuilds the whole matrix from the
    // source fields. The translation returns to 1, 2, 3 and the directly written 9, 9, 9 is lost.
    transform->SetScale({2.0f, 2.0f, 2.0f});
    action->Matrices.clear();
    EXPECT_EQ(action->Apply(group.Get()), S_OK);
    EXPECT_EQ(action->Matrices[0].T, (XVector3{1.0f, 2.0f, 3.0f}));
    // No rotation was set, so the scale stands unchanged on the diagonal.
    EXPECT_EQ(action->Matrices[0].R.m[0][0], 2.0f);
}

TEST(XActionTraversal, PivotAndJointTransformsUseTheirOwnEvaluation)
{
    ZefPtr<XPivotTransform> pivot = MakeScene<XPivotTransform>();
    // The origin lies at distance 1 from this pivot. Turning it by 1 radian moves it by a squared
    // distance of 2 - 2cos(1), about 0.92, well above the 0.1 tested below. One degree would give
    // only about 0.0003, so the check also depends on the angle being in radians.
    pivot->SetRotatePivot({1.0f, 0.0f, 0.0f});
    pivot->SetRotate({0.0f, 0.0f, 1.0f});
    ZefPtr<XJointTransform> joint = MakeScene<XJointTransform>();
    // An orientation without a pivot turns the joint about its own origin, so its translation must
    // stay exactly zero.
    joint->SetJointOrientation({0.0f, 0.0f, 1.0f});
    ZefPtr<XInteriorNode> root = MakeScene<XInteriorNode>();
    EXPECT_EQ(root->AddChild(GroupWith(pivot.Get(), {"p"}).Get()), S_OK);
    EXPECT_EQ(root->AddChild(GroupWith(joint.Get(), {"j"}).Get()), S_OK);
    ZefPtr<TVisitAction> action = MakeVisitor();
    EXPECT_EQ(action->Apply(root.Get()), S_OK);
    // Checked before indexing. The pivot's group was added first, so its matrix is entry 0 and the
    // joint's is entry 1.
    ASSERT_EQ(action->Matrices.size(), 2u);
    // The pivot's rotation moved the origin; the joint's did not.
    EXPECT_GT(action->Matrices[0].T.LengthSquared(), 0.1f);
    EXPECT_EQ(action->Matrices[1].T, (XVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(ZefIsModified(pivot.Get()));
    EXPECT_FALSE(ZefIsModified(joint.Get()));
}

TEST(XActionTraversal, AHandlerThatStopsEndsTheWholeWalk)
{
    ZefPtr<XInteriorNode> root = MakeScene<XInteriorNode>();
    ZefPtr<XGroup> group = GroupWith(MakeScene<XSwitch>().Get(), {"before"});
    EXPECT_EQ(group->AddChild(TraversalNamed<XProxy>("stop").Get()), S_OK);
    // "after" would show that the group's own loop went on past the stop, and "sibling" below that
    // the parent's loop did.
    EXPECT_EQ(group->AddChild(TraversalNamed<XShape>("after").Get()), S_OK);
    EXPECT_EQ(root->AddChild(group.Get()), S_OK);
    EXPECT_EQ(root->AddChild(TraversalNamed<XShape>("sibling").Get()), S_OK);

    ZefPtr<TVisitAction> action = MakeVisitor();
    // On this action the entry takes the place of the class's NoteNode row for proxies, so "stop"
    // itself is not noted either.
    EXPECT_EQ(action->GetDispatchTable()->AddHandler(&XProxy::sClass, &XActionStopTraversal, kActionModeInherit), S_OK);
    // The stop code is passed up through each level and out of Apply, so a caller that stops a
    // walk on purpose must expect a result other than S_OK.
    EXPECT_EQ(action->Apply(root.Get()), ZEF_E_STOPTRAVERSAL);
    EXPECT_EQ(action->Visited, (Names{"before"}));
}

TEST(XActionTraversal, NullChildrenArePassedOver)
{
    ZefPtr<XInteriorNode> root = MakeScene<XInteriorNode>();
    // AddChild accepts null, and the walk must go on to the next child instead of failing or
    // ending there.
    EXPECT_EQ(root->AddChild(nullptr), S_OK);
    EXPECT_EQ(root->AddChild(TraversalNamed<XShape>("a").Get()), S_OK);
    EXPECT_EQ(Visit(root.Get()), (Names{"a"}));
    ZefPtr<TVisitAction> action = MakeVisitor();
    // A null root is an empty walk, not an error.
    EXPECT_EQ(action->Apply(nullptr), S_OK);
}

TEST(XActionTraversal, AnActionNamingInteriorNodesServesGroupsButKeepsTheTransformRule)
{
    ZefPtr<TInteriorAction> action(static_cast<TInteriorAction*>(TInteriorAction::CreateObject()));
    ZefPtr<XTransform> transform = MakeScene<XTransform>();
    ZefPtr<XGroup> group = GroupWith(transform.Get(), {"child"});
    group->m_Name = "group";
    ZefPtr<XPlatformSelector> selector = TraversalNamed<XPlatformSelector>("selector");
    // The platform rule would hide everything under this node. It does not run here, because the
    // action's interior node row takes the selector first.
    selector->m_Platform = kPlatformNone;
    for (XContainer* node : {static_cast<XContainer*>(group.Get()), static_cast<XContainer*>(selector.Get())}) {
        EXPECT_EQ(action->Apply(node), S_OK);
    }
    // "child" is absent, and the transform has not been reached yet, so the one matrix counted at
    // the end comes from the direct dispatch below.
    EXPECT_EQ(action->Visited, (Names{"group", "selector"}));
    // Reached directly, the transform still runs the strong rule and then the matrix handler.
    action->SetCurrentGroup(group.Get());
    // No group handler runs on this path, so the current group had to be set by hand: NoteMatrix
    // ends by walking it.
    EXPECT_EQ(action->Dispatch(transform.Get()), S_OK);
    EXPECT_FALSE(ZefIsModified(transform.Get()));
    EXPECT_EQ(action->Matrices.size(), 1u);
}

TEST(XActionTraversal, AGraphThatLoopsBackIsStoppedNotFollowedForever)
{
    struct Case
    {
        const char* Name;
        std::function<ZefPtr<XNode>()> Make;
        std::function<void(XNode*)> Unlink; // breaks the loop so the objects can go
    };
    const Case cases[] = {
        {"a group inside itself",
         [] {
             ZefPtr<XGroup> g = GroupWith(MakeScene<XSwitch>().Get(), {"a"});
             // The group now holds a reference to itself at index 1, after "a" at index 0. Its
             // count cannot reach zero until Unlink removes that entry.
             EXPECT_EQ(g->AddChild(g.Get()), S_OK);
             return ZefPtr<XNode>(g.Get());
         },
         [](XNode* n) { EXPECT_EQ(static_cast<XGroup*>(n)->m_Children.Remove(1), S_OK); }},
        {"a skin that is its own skeleton",
         [] {
             ZefPtr<XSkin> s = MakeScene<XSkin>();
             // The loop runs through the skeleton, not the child list, so the guard has to cover
             // that path as well.
             s->SetSkeleton(s.Get());
             return ZefPtr<XNode>(s.Get());
         },
         [](XNode* n) { static_cast<XSkin*>(n)->SetSkeleton(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZefPtr<XNode> node = c.Make();
        ZefPtr<TVisitAction> action = MakeVisitor();
        // Must exist before Apply so that the report made during the walk is captured.
        ErrorReportCapture errors;
        EXPECT_EQ(action->Apply(node.Get()), E_FAIL);
        // Exactly one report, however deep the walk was: the failure travels back up without each
        // level reporting it again.
        EXPECT_EQ(errors.Occurrences("walk stopped"), 1);
        // The next walk starts from the top again.
        c.Unlink(node.Get());
        // Uses the same action on purpose. It succeeds only if the failed walk left no depth or
        // other state behind in it.
        EXPECT_EQ(action->Apply(node.Get()), S_OK);
    }
}
