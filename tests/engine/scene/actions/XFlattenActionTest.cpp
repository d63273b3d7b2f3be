// The flatten action: matrix cores baked into coordinates and normals, kept cores, identity
// cores, nested interior nodes dissolved into their group, the root changed in place while
// shared sources stay untouched, unsupported vertex sets, and graphs that loop back. Whatever it
// does, every vertex and light stays where it was in the world (walked here by the test).
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XFlattenAction.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPointLight.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/ErrorReportCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {
// Makes a matrix core that only moves. Translation(0, 0, 0) gives an identity core, which some
// tests need.
ZefPtr<XMatrix> Translation(float x, float y, float z)
{
    ZefPtr<XMatrix> core = MakeScene<XMatrix>();
    core->m_Matrix.SetTranslation(x, y, z);
    return core;
}

// Attaches the core to a new group. Callers pass temporaries, so the group's own reference has to
// keep the core alive.
ZefPtr<XGroup> GroupWith(XCore* core)
{
    ZefPtr<XGroup> group = MakeScene<XGroup>();
    group->SetCore(core);
    return group;
}

// A shape with one triangle at (0,0,0), (1,0,0), (0,1,0) and normals along z.
ZefPtr<XShape> Triangle(const char* name)
{
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->m_Name = name;
    ZefPtr<XTriangleSet> set = MakeScene<XTriangleSet>();
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    XVector3* c = coords->m_Coord.Edit(3);
    c[0] = XVector3{0, 0, 0};
    c[1] = XVector3{1, 0, 0};
    c[2] = XVector3{0, 1, 0};
    ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
    XVector3* n = normals->m_Normal.Edit(3);
    // Unit normals along z make it easy to see what a scale along that axis does to them.
    n[0] = n[1] = n[2] = XVector3{0, 0, 1};
    set->SetCoordSet(coords.Get());
    set->SetNormalSet(normals.Get());
    set->m_PrimitiveCount = 1;
    shape->SetGeometry(set.Get());
    return shape;
}

// Goes from shape to geometry to coordinates with unchecked casts. The node must be a shape whose
// geometry set holds float coordinates; for packed ones the result must not be used.
XCoord3fSet* CoordsOf(XNode* shape)
{
    return static_cast<XCoord3fSet*>(static_cast<XGeoSet*>(static_cast<XShape*>(shape)->m_Geometry)->m_CoordSet);
}

// Lists the direct children in order, with an empty string for an unnamed one. Null children are
// not expected here.
std::vector<std::string> ChildNames(XInteriorNode* node)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
        names.emplace_back(node->GetChild(i)->m_Name.GetText());
    return names;
}

// Writes a position with three decimals, so positions that differ by a small rounding error
// usually compare as equal text.
std::string Point(const char* what, const XVector3& p)
{
    // Values that would round to zero become a plain 0, because -0.0001 would otherwise print as
    // "-0.000" and differ from "0.000".
    auto clean = [](float v) { return std::fabs(v) < 5e-4f ? 0.0f : v; };
    char text[96];
    std::snprintf(text, sizeof(text), "%s %.3f %.3f %.3f", what, clean(p.x), clean(p.y), clean(p.z));
    return text;
}

// Every vertex of every shape and every point light, in world space, sorted.
void WalkWorld(XNode* node, const XMatrix43& m, std::vector<std::string>* out)
{
    if (node == nullptr)
        return;
    // Shapes, lights and interior nodes are told apart by class, so derived classes are handled
    // like their base. Other kinds of node add nothing to the list.
    if (node->GetClass()->IsDerivedFrom(&XShape::sClass)) {
        auto* set = static_cast<XGeoSet*>(static_cast<XShape*>(node)->m_Geometry);
        if (set != nullptr && set->m_CoordSet != nullptr &&
            set->m_CoordSet->GetClass()->IsDerivedFrom(&XCoord3fSet::sClass)) {
            const auto* coords = static_cast<XCoord3fSet*>(set->m_CoordSet);
            for (uint32_t i = 0; i < coords->m_Coord.GetCount(); ++i) {
                XVector3 p;
                // The matrix already holds every core above the shape, so one transform takes the
                // vertex to world space.
                p.TransformPoint(coords->m_Coord[i], m);
                out->push_back(Point("vertex", p));
            }
        } else if (set != nullptr && set->m_CoordSet != nullptr) {
            // Coordinates the test cannot read: where their origin ends up.
            out->push_back(Point("other coordinates at", m.T));
        }
        return;
    }
    if (node->GetClass()->IsDerivedFrom(&XPointLight::sClass)) {
        XVector3 p;
        // A light's position is local to its group, like a vertex, and goes through the same
        // matrix.
        p.TransformPoint(static_cast<XPointLight*>(node)->m_Position, m);
        out->push_back(Point("light", p));
        return;
    }
    if (!node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return;
    // Each level works on its own copy, so a core affects the nodes below it and not its siblings.
    XMatrix43 local = m;
    if (node->GetClass()->IsDerivedFrom(&XGroup::sClass)) {
        XCore* core = static_cast<XGroup*>(node)->m_Core;
        // The core's matrix goes first in the product and the outer one second, so a point is
        // changed by the nearest core before those further up. Groups without a matrix core pass
        // the outer matrix on.
        if (core != nullptr && core->GetClass()->IsDerivedFrom(&XMatrix::sClass))
            local.Multiply(static_cast<XMatrix*>(core)->m_Matrix, m);
    }
    auto* interior = static_cast<XInteriorNode*>(node);
    // There is no guard against loops here, so the walk suits graphs that end. The tests with
    // looping graphs use Snapshot instead.
    for (uint32_t i = 0; i < interior->GetChildCount(); ++i)
        WalkWorld(interior->GetChild(i), local, out);
}

// Lists what the graph shows in world space, starting from the identity. The list is sorted
// because flattening may reorder children, and repeated entries are kept, so a lost or doubled
// vertex still shows.
std::vector<std::string> World(XNode* root)
{
    std::vector<std::string> items;
    WalkWorld(root, XMatrix43::Identity, &items);
    std::sort(items.begin(), items.end());
    return items;
}

// What a graph is made of, as the objects it points to: two snapshots are equal when nothing
// in the graph was changed in place.
std::vector<std::string> Snapshot(XNode* root)
{
    std::vector<std::string> out;
    // An explicit list of pending nodes together with the set of seen ones lets this walk finish
    // on graphs that loop back or share their parts.
    std::vector<XNode*> pending{root};
    std::set<XNode*> seen;
    while (!pending.empty()) {
        XNode* node = pending.back();
        pending.pop_back();
        // insert reports whether the node is new, so each node gets one line however many parents
        // it has.
        if (node == nullptr || !seen.insert(node).second)
            continue;
        char text[128];
        // Addresses stand for identity, so two snapshots can be compared within one test while the
        // objects are alive.
        std::snprintf(text, sizeof(text), "%p", static_cast<void*>(node));
        std::string line = text;
        if (node->GetClass()->IsDerivedFrom(&XGroup::sClass)) {
            std::snprintf(text, sizeof(text), " core %p", static_cast<void*>(static_cast<XGroup*>(node)->m_Core));
            line += text;
        }
        if (node->GetClass()->IsDerivedFrom(&XShape::sClass)) {
            // The geometry is recorded by address alone. Coordinates overwritten inside it would
            // not show here, and a test that cares must read them itself.
            std::snprintf(text, sizeof(text), " geometry %p",
                          static_cast<void*>(static_cast<XShape*>(node)->m_Geometry));
            line += text;
        }
        if (node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass)) {
            auto* interior = static_cast<XInteriorNode*>(node);
            for (uint32_t i = 0; i < interior->GetChildCount(); ++i) {
                // A null child is written into its parent's line and skipped when its turn comes,
                // so replacing or removing one is still noticed.
                std::snprintf(text, sizeof(text), " %p", static_cast<void*>(interior->GetChild(i)));
                line += text;
                pending.push_back(interior->GetChild(i));
            }
        }
        out.push_back(line);
    }
    return out;
}

ZefPtr<XPointLight> LightAt(float x, float y, float z)
{
    ZefPtr<XPointLight> light = MakeScene<XPointLight>();
    light->m_Position = XVector3{x, y, z};
    return light;
}

// Gives each test its own action. Within one test the same action runs several times, which also
// checks that nothing is left over from an earlier run.
class FlattenActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        flatten = ZefPtr<XFlattenAction>(static_cast<XFlattenAction*>(XFlattenAction::sClass.CreateInstance()));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without a check.
        ASSERT_NE(flatten.Get(), nullptr);
    }
    // Sets the mode before each run, so a mode used earlier in the test does not carry over.
    ZefResult Flatten(XContainer* root, uint32_t mode)
    {
        EXPECT_EQ(flatten->SetFlattenMode(mode), S_OK);
        return flatten->Apply(root);
    }
    ZefPtr<XFlattenAction> flatten;
};
} // namespace

TEST_F(FlattenActionTest, BakingMovesCoordinatesDropsTheCoreAndSparesSharedSources)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> moved = GroupWith(Translation(1, 2, 3).Get());
    ZefPtr<XShape> shape = Triangle("tri");
    EXPECT_EQ(moved->AddChild(shape.Get()), S_OK);
    EXPECT_EQ(root->AddChild(moved.Get()), S_OK);
    // Another graph shares the group and its shape.
    ZefPtr<XGroup> other = MakeScene<XGroup>();
    // With a second parent the group and shape must not be changed in place, since the change
    // would show up in the other graph as well.
    EXPECT_EQ(other->AddChild(moved.Get()), S_OK);
    XCoord3fSet* source = CoordsOf(shape.Get());

    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);

    auto* baked = static_cast<XGroup*>(root->GetChild(0));
    // A baked node is a new copy; the root keeps its place and points to the copy.
    ASSERT_NE(baked, moved.Get());
    EXPECT_EQ(baked->GetCore(), nullptr);
    XCoord3fSet* coords = CoordsOf(baked->GetChild(0));
    ASSERT_NE(coords, source);
    // The core's (1,2,3) is added to each vertex: (1,0,0) becomes (2,2,3) and (0,1,0) becomes
    // (1,3,3).
    EXPECT_EQ(coords->m_Coord[0], (XVector3{1, 2, 3}));
    EXPECT_EQ(coords->m_Coord[1], (XVector3{2, 2, 3}));
    EXPECT_EQ(coords->m_Coord[2], (XVector3{1, 3, 3}));
    // The shared source is as it was.
    EXPECT_EQ(other->GetChild(0), moved.Get());
    EXPECT_NE(moved->GetCore(), nullptr);
    EXPECT_EQ(moved->GetChild(0), shape.Get());
    EXPECT_EQ(source->m_Coord[1], (XVector3{1, 0, 0}));
}

TEST_F(FlattenActionTest, NormalsFollowTheInverseTranspose)
{
    ZefPtr<XMatrix> squash = MakeScene<XMatrix>();
    // Halving z doubles the z of a normal under the inverse transpose: 1 / 0.5 is 2. The matrix
    // itself would give 0.5, and the expected length of 2 shows that the normal is not brought
    // back to unit length.
    squash->m_Matrix.SetScale(1, 1, 0.5f);
    ZefPtr<XGroup> root = GroupWith(squash.Get());
    EXPECT_EQ(root->AddChild(Triangle("tri").Get()), S_OK);
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);
    auto* set = static_cast<XGeoSet*>(static_cast<XShape*>(root->GetChild(0))->m_Geometry);
    EXPECT_EQ(static_cast<XNormal3fSet*>(set->m_NormalSet)->m_Normal[0], (XVector3{0, 0, 2}));
}

TEST_F(FlattenActionTest, KeptCoreStaysAndRestartsTheAccumulation)
{
    ZefPtr<XMatrix> kept = Translation(0, 5, 0);
    // In these tests, the flag 0x08 marks a core that must stay, so the group holding it keeps its
    // transform.
    kept->SetInternalFlags(0x08);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> animated = GroupWith(kept.Get());
    ZefPtr<XGroup> inner = GroupWith(Translation(1, 0, 0).Get());
    EXPECT_EQ(inner->AddChild(Triangle("tri").Get()), S_OK);
    EXPECT_EQ(animated->AddChild(inner.Get()), S_OK);
    EXPECT_EQ(root->AddChild(animated.Get()), S_OK);

    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);
    auto* keptGroup = static_cast<XGroup*>(root->GetChild(0));
    // The same core object is expected, not a copy, so whoever changes that matrix later still
    // reaches the flattened graph.
    EXPECT_EQ(keptGroup->GetCore(), kept.Get());
    auto* bakedInner = static_cast<XGroup*>(keptGroup->GetChild(0));
    EXPECT_EQ(bakedInner->GetCore(), nullptr);
    // Baking starts again below the kept core: the vertex gets the inner (1,0,0) alone. With the
    // kept move included it would be (1,5,0), and the core would then move it a second time.
    EXPECT_EQ(CoordsOf(bakedInner->GetChild(0))->m_Coord[0], (XVector3{1, 0, 0}));
}

TEST_F(FlattenActionTest, IdentityCoreBakesNothingButIsRemoved)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    // A move by nothing gives the identity, so there is nothing to bake.
    ZefPtr<XGroup> group = GroupWith(Translation(0, 0, 0).Get());
    ZefPtr<XShape> shape = Triangle("tri");
    EXPECT_EQ(group->AddChild(shape.Get()), S_OK);
    EXPECT_EQ(root->AddChild(group.Get()), S_OK);
    XCoord3fSet* source = CoordsOf(shape.Get());
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);
    // The group is copied without its core (another graph may share it); the shape is shared.
    auto* copy = static_cast<XGroup*>(root->GetChild(0));
    ASSERT_NE(copy, group.Get());
    EXPECT_EQ(copy->GetCore(), nullptr);
    EXPECT_NE(group->GetCore(), nullptr);
    // An identity leaves the vertices as they are, so the shape need not be copied.
    EXPECT_EQ(copy->GetChild(0), shape.Get());
    EXPECT_EQ(CoordsOf(copy->GetChild(0)), source);
}

TEST_F(FlattenActionTest, DissolvedNodeHandsItsChildrenToTheGroup)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XInteriorNode> nested = MakeScene<XInteriorNode>();
    ZefPtr<XInteriorNode> deeper = MakeScene<XInteriorNode>();
    nested->m_Name = "nested";
    EXPECT_EQ(root->AddChild(Triangle("a").Get()), S_OK);
    EXPECT_EQ(root->AddChild(nested.Get()), S_OK);
    EXPECT_EQ(root->AddChild(Triangle("d").Get()), S_OK);
    EXPECT_EQ(nested->AddChild(Triangle("b").Get()), S_OK);
    EXPECT_EQ(nested->AddChild(deeper.Get()), S_OK);
    EXPECT_EQ(deeper->AddChild(Triangle("c").Get()), S_OK);
    // The null is put into the child array directly; it must be dropped and not handed to the
    // group.
    EXPECT_EQ(nested->m_Children.Append(nullptr), S_OK);

    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kDissolveNodes), S_OK);
    // The children that stay come first, and those from dissolved nodes follow at the end: "a" and
    // "d", then "b" and "c". The deeper node is dissolved as well, so "c" ends up directly below
    // the root.
    EXPECT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST_F(FlattenActionTest, RootIsChangedInPlaceWithBothModes)
{
    ZefPtr<XGroup> root = GroupWith(Translation(0, 0, 7).Get());
    ZefPtr<XInteriorNode> nested = MakeScene<XInteriorNode>();
    EXPECT_EQ(nested->AddChild(Triangle("b").Get()), S_OK);
    EXPECT_EQ(root->AddChild(Triangle("a").Get()), S_OK);
    EXPECT_EQ(root->AddChild(nested.Get()), S_OK);

    // The modes are bits and can be combined; the getter gives back the same combination.
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes), S_OK);
    EXPECT_EQ(flatten->GetFlattenMode(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes);
    // The root is the caller's own object, so it loses its core itself and is not replaced by a
    // copy.
    EXPECT_EQ(root->GetCore(), nullptr);
    ASSERT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(CoordsOf(root->GetChild(0))->m_Coord[0], (XVector3{0, 0, 7}));
    // "b" came through the dissolved node, and the root's move must reach it exactly once.
    EXPECT_EQ(CoordsOf(root->GetChild(1))->m_Coord[0], (XVector3{0, 0, 7}));
}

// Coordinates of another kind cannot be baked: the core above them stays, and the rest is
// flattened all the same.
TEST_F(FlattenActionTest, PackedCoordinatesAreNotBakedAndKeepTheirCore)
{
    ZefPtr<XGroup> root = GroupWith(Translation(1, 0, 0).Get());
    ZefPtr<XShape> shape = Triangle("packed");
    // Replaces the float coordinates made by Triangle with a kind that cannot be baked.
    static_cast<XGeoSet*>(shape->m_Geometry)->SetCoordSet(MakeScene<XCoord3sSet>().Get());
    EXPECT_EQ(root->AddChild(shape.Get()), S_OK);
    ZefPtr<XGroup> moved = GroupWith(Translation(0, 2, 0).Get());
    EXPECT_EQ(moved->AddChild(Triangle("tri").Get()), S_OK);
    EXPECT_EQ(root->AddChild(moved.Get()), S_OK);
    // The walk records where the origin of the packed coordinates ends up, so losing the core
    // above them would show.
    const std::vector<std::string> before = World(root.Get());
    EXPECT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);
    // The root's core stays for the sake of the packed shape, although another child could do
    // without it.
    EXPECT_NE(root->GetCore(), nullptr);
    // The moved group's own core is still baked. The root's move must not be baked in as well,
    // since the root still applies it.
    EXPECT_EQ(static_cast<XGroup*>(root->GetChild(1))->GetCore(), nullptr);
    EXPECT_EQ(World(root.Get()), before);
    // Dissolving alone never looks at coordinates.
    ZefPtr<XGroup> top = MakeScene<XGroup>();
    ZefPtr<XInteriorNode> nested = MakeScene<XInteriorNode>();
    EXPECT_EQ(nested->AddChild(shape.Get()), S_OK);
    EXPECT_EQ(top->AddChild(nested.Get()), S_OK);
    EXPECT_EQ(Flatten(top.Get(), XFlattenAction::kDissolveNodes), S_OK);
    ASSERT_EQ(top->GetChildCount(), 1u);
    // The same shape object moves up, so nothing was copied on the way.
    EXPECT_EQ(top->GetChild(0), shape.Get());
}

TEST_F(FlattenActionTest, AKeptCoreBelowABakedOneKeepsTheOuterTransform)
{
    ZefPtr<XMatrix> kept = Translation(0, 5, 0);
    // This core must stay, so the move of the outer group cannot simply be baked into the triangle
    // below it.
    kept->SetInternalFlags(0x08);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> outer = GroupWith(Translation(1, 0, 0).Get());
    ZefPtr<XGroup> animated = GroupWith(kept.Get());
    EXPECT_EQ(animated->AddChild(Triangle("tri").Get()), S_OK);
    EXPECT_EQ(outer->AddChild(animated.Get()), S_OK);
    // A sibling outside the kept core: it needs the outer move too, exactly once, however the
    // group above is handled.
    EXPECT_EQ(outer->AddChild(Triangle("beside").Get()), S_OK);
    EXPECT_EQ(root->AddChild(outer.Get()), S_OK);
    const std::vector<std::string> before = World(root.Get());
    // The second mode runs on the graph the first one left behind, so this also checks that
    // flattening a flattened graph moves nothing.
    for (uint32_t mode :
         {XFlattenAction::kBakeMatrices, XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(Flatten(root.Get(), mode), S_OK);
        EXPECT_EQ(World(root.Get()), before);
    }
}

TEST_F(FlattenActionTest, NestedMatricesThatDoNotCommuteBakeInTheirOrder)
{
    ZefPtr<XMatrix> turn = MakeScene<XMatrix>();
    // A quarter turn about z. Together with the move and the uneven scale the order matters, and a
    // wrong product would put the vertices somewhere else.
    turn->m_Matrix.SetRotation(0, 0, 1, 1.5707964f);
    ZefPtr<XMatrix> stretch = MakeScene<XMatrix>();
    stretch->m_Matrix.SetScale(2, 1, 1);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> turned = GroupWith(turn.Get());
    ZefPtr<XGroup> moved = GroupWith(Translation(1, 0, 0).Get());
    ZefPtr<XGroup> stretched = GroupWith(stretch.Get());
    EXPECT_EQ(stretched->AddChild(Triangle("tri").Get()), S_OK);
    EXPECT_EQ(moved->AddChild(stretched.Get()), S_OK);
    EXPECT_EQ(turned->AddChild(moved.Get()), S_OK);
    EXPECT_EQ(root->AddChild(turned.Get()), S_OK);
    const std::vector<std::string> before = World(root.Get());
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes), S_OK);
    EXPECT_EQ(World(root.Get()), before);
    // With its core baked, each group in between has nothing left to hold and is dissolved, which
    // leaves the triangle directly below the root.
    ASSERT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"tri"}));
    // Stretched, moved, then turned: (1, 0, 0) becomes (2, 0, 0), (3, 0, 0), then (0, 3, 0).
    EXPECT_EQ(Point("vertex", CoordsOf(root->GetChild(0))->m_Coord[1]), "vertex 0.000 3.000 0.000");
}

TEST_F(FlattenActionTest, ACoreAboveALightStaysWhereTheLightNeedsIt)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> lamp = GroupWith(Translation(3, 0, 0).Get());
    EXPECT_EQ(lamp->AddChild(Triangle("shade").Get()), S_OK);
    // The light shares a group with a shape, so treating the core as baked because the shape
    // allows it would leave the light behind at (0,1,0).
    EXPECT_EQ(lamp->AddChild(LightAt(0, 1, 0).Get()), S_OK);
    EXPECT_EQ(root->AddChild(lamp.Get()), S_OK);
    const std::vector<std::string> before = World(root.Get());
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes), S_OK);
    EXPECT_EQ(World(root.Get()), before);
    // Makes sure the light was in the list before flattening; without it the comparison above
    // could pass with no light at all.
    EXPECT_NE(std::find(before.begin(), before.end(), "light 3.000 1.000 0.000"), before.end());
}

TEST_F(FlattenActionTest, NodesSharedWithAnotherGraphStayAsTheyWere)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    // A moved group with nothing below to bake, and a group holding a node to dissolve.
    ZefPtr<XGroup> moved = GroupWith(Translation(1, 0, 0).Get());
    EXPECT_EQ(moved->AddChild(MakeScene<XGroup>().Get()), S_OK);
    EXPECT_EQ(moved->AddChild(LightAt(0, 0, 0).Get()), S_OK);
    // An identity core gives the action a reason to drop it, while the node inside gives it a
    // child list to change; neither may happen in the shared group.
    ZefPtr<XGroup> holder = GroupWith(Translation(0, 0, 0).Get());
    ZefPtr<XInteriorNode> nested = MakeScene<XInteriorNode>();
    EXPECT_EQ(nested->AddChild(Triangle("a").Get()), S_OK);
    EXPECT_EQ(holder->AddChild(nested.Get()), S_OK);
    ZefPtr<XGroup> baked = GroupWith(Translation(0, 4, 0).Get());
    EXPECT_EQ(baked->AddChild(Triangle("b").Get()), S_OK);
    EXPECT_EQ(root->AddChild(moved.Get()), S_OK);
    EXPECT_EQ(root->AddChild(holder.Get()), S_OK);
    EXPECT_EQ(root->AddChild(baked.Get()), S_OK);
    // The second root holds the same three groups in the same order, so both graphs look alike in
    // world space.
    ZefPtr<XGroup> other = MakeScene<XGroup>();
    EXPECT_EQ(other->AddChild(moved.Get()), S_OK);
    EXPECT_EQ(other->AddChild(holder.Get()), S_OK);
    EXPECT_EQ(other->AddChild(baked.Get()), S_OK);
    const std::vector<std::string> snapshot = Snapshot(other.Get());
    const std::vector<std::string> world = World(other.Get());
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes), S_OK);
    // Node identity, cores, geometry and child lists of the shared part must all be as before.
    EXPECT_EQ(Snapshot(other.Get()), snapshot);
    EXPECT_EQ(World(other.Get()), world);
    // One list serves both graphs: the flattened one must still show what the untouched one shows.
    EXPECT_EQ(World(root.Get()), world);
}

TEST_F(FlattenActionTest, TwoDissolvedSiblingsHandTheirChildrenOverInOrder)
{
    ZefPtr<XGroup> root = GroupWith(Translation(0, 0, 1).Get());
    ZefPtr<XInteriorNode> first = MakeScene<XInteriorNode>();
    ZefPtr<XInteriorNode> second = MakeScene<XInteriorNode>();
    EXPECT_EQ(first->AddChild(Triangle("a1").Get()), S_OK);
    EXPECT_EQ(first->AddChild(Triangle("a2").Get()), S_OK);
    EXPECT_EQ(second->AddChild(Triangle("b1").Get()), S_OK);
    EXPECT_EQ(root->AddChild(Triangle("x").Get()), S_OK);
    EXPECT_EQ(root->AddChild(first.Get()), S_OK);
    EXPECT_EQ(root->AddChild(Triangle("y").Get()), S_OK);
    // Kept children and nodes to dissolve alternate, so both the order of the kept ones and that
    // of the added ones are checked.
    EXPECT_EQ(root->AddChild(second.Get()), S_OK);
    const std::vector<std::string> before = World(root.Get());
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kDissolveNodes), S_OK);
    // "x" and "y" stay in front, followed by the children of the first node and then those of the
    // second.
    EXPECT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"x", "y", "a1", "a2", "b1"}));
    EXPECT_EQ(World(root.Get()), before);
    // Below a group that is not the root, too.
    ZefPtr<XGroup> top = MakeScene<XGroup>();
    ZefPtr<XGroup> inner = GroupWith(Translation(0, 1, 0).Get());
    ZefPtr<XInteriorNode> third = MakeScene<XInteriorNode>();
    ZefPtr<XInteriorNode> fourth = MakeScene<XInteriorNode>();
    EXPECT_EQ(third->AddChild(Triangle("c").Get()), S_OK);
    EXPECT_EQ(fourth->AddChild(Triangle("d").Get()), S_OK);
    EXPECT_EQ(inner->AddChild(third.Get()), S_OK);
    EXPECT_EQ(inner->AddChild(fourth.Get()), S_OK);
    EXPECT_EQ(top->AddChild(inner.Get()), S_OK);
    ASSERT_EQ(Flatten(top.Get(), XFlattenAction::kDissolveNodes), S_OK);
    // The inner group is read through the new parent link, since it may have been replaced by a
    // copy.
    EXPECT_EQ(ChildNames(static_cast<XGroup*>(top->GetChild(0))), (std::vector<std::string>{"c", "d"}));
    // The two unnamed nodes are still its children, which shows that the dissolving took place in
    // a copy.
    EXPECT_EQ(ChildNames(inner.Get()), (std::vector<std::string>{"", ""})) << "the source group is left alone";
}

TEST_F(FlattenActionTest, AFailurePartWayLeavesTheRootAsItWas)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> moved = GroupWith(Translation(1, 0, 0).Get());
    EXPECT_EQ(moved->AddChild(Triangle("tri").Get()), S_OK);
    ZefPtr<XInteriorNode> nested = MakeScene<XInteriorNode>();
    EXPECT_EQ(nested->AddChild(Triangle("n").Get()), S_OK);
    ZefPtr<XInteriorNode> loop = MakeScene<XInteriorNode>();
    // The node is its own child, the shortest possible loop. It goes into the root last, after two
    // children that the action could already have changed by the time it fails.
    EXPECT_EQ(loop->AddChild(loop.Get()), S_OK);
    EXPECT_EQ(root->AddChild(moved.Get()), S_OK);
    EXPECT_EQ(root->AddChild(nested.Get()), S_OK);
    EXPECT_EQ(root->AddChild(loop.Get()), S_OK);
    // World would not come to an end on this graph; Snapshot visits each node once.
    const std::vector<std::string> snapshot = Snapshot(root.Get());
    ErrorReportCapture errors;
    EXPECT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes), E_FAIL);
    EXPECT_EQ(Snapshot(root.Get()), snapshot);
    // The snapshot holds the addresses of the geometry and not its contents, so a source vertex is
    // checked separately.
    EXPECT_EQ(CoordsOf(moved->GetChild(0))->m_Coord[1], (XVector3{1, 0, 0}));
    // A node that holds a reference to itself would not be freed, so the loop is opened before the
    // test ends.
    EXPECT_EQ(loop->m_Children.Remove(0), S_OK);
}

// The resource manager keeps the nodes children are attached to: a named node is neither
// dissolved nor moved, and the cores above it stay.
TEST_F(FlattenActionTest, NamedNodesAreKeptWhenAsked)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> locator = GroupWith(Translation(2, 0, 0).Get());
    locator->m_Name = "locator1";
    ZefPtr<XInteriorNode> nested = MakeScene<XInteriorNode>();
    nested->m_Name = "part";
    EXPECT_EQ(nested->AddChild(Triangle("p").Get()), S_OK);
    // The one unnamed group: it shows that the extra bit protects named nodes and does not stop
    // the rest from being flattened.
    ZefPtr<XGroup> moved = GroupWith(Translation(0, 3, 0).Get());
    EXPECT_EQ(moved->AddChild(Triangle("tri").Get()), S_OK);
    EXPECT_EQ(root->AddChild(locator.Get()), S_OK);
    EXPECT_EQ(root->AddChild(nested.Get()), S_OK);
    EXPECT_EQ(root->AddChild(moved.Get()), S_OK);
    const std::vector<std::string> before = World(root.Get());
    ASSERT_EQ(Flatten(root.Get(),
                      XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes | XFlattenAction::kKeepNamedNodes),
              S_OK);
    // The named nodes stay in their places, while the unnamed group is baked and dissolved,
    // leaving its triangle at the end.
    EXPECT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"locator1", "part", "tri"}));
    // The locator keeps the very same core, so things attached to it later still get its move.
    EXPECT_EQ(static_cast<XGroup*>(root->GetChild(0))->GetCore(), locator->GetCore());
    EXPECT_EQ(World(root.Get()), before);
}

TEST_F(FlattenActionTest, GraphThatLoopsBackEndsWithAnError)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XInteriorNode> node = MakeScene<XInteriorNode>();
    EXPECT_EQ(root->AddChild(node.Get()), S_OK);
    // The loop runs through the root itself, so the action must notice the node it started from.
    EXPECT_EQ(node->AddChild(root.Get()), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Flatten(root.Get(), XFlattenAction::kDissolveNodes), E_FAIL);
    // Takes the root out again; otherwise the two nodes would keep each other alive.
    EXPECT_EQ(node->m_Children.Remove(0), S_OK);
}

// A graph that shares its parts over and over (each level holds the next twice) would take
// billions of visits: the walk stops with one line and leaves the root as it was.
TEST_F(FlattenActionTest, AGraphSharingItsPartsOverAndOverIsStopped)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> level = GroupWith(Translation(1, 0, 0).Get());
    EXPECT_EQ(level->AddChild(Triangle("leaf").Get()), S_OK);
    // Each round doubles the number of paths: after 30 rounds 2^30, about 1.07 billion, lead to
    // the lowest group, although only 31 groups exist. The graph has no loop, so a check for loops
    // alone would not stop the walk.
    for (int i = 0; i < 30; ++i) {
        ZefPtr<XGroup> up = GroupWith(Translation(0, 1, 0).Get());
        EXPECT_EQ(up->AddChild(level.Get()), S_OK);
        EXPECT_EQ(up->AddChild(level.Get()), S_OK);
        // The new group holds references to the one below, so the old pointer can be given up.
        level = up;
    }
    EXPECT_EQ(root->AddChild(level.Get()), S_OK);
    // Snapshot stays quick here because it counts each shared node once, whereas World would
    // follow every path.
    const std::vector<std::string> snapshot = Snapshot(root.Get());
    ErrorReportCapture errors;
    EXPECT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes), E_FAIL);
    // The message must appear once and not again for each level or path that is given up.
    EXPECT_EQ(errors.Occurrences("nodes to visit"), 1) << errors.Text();
    EXPECT_EQ(Snapshot(root.Get()), snapshot);
}
