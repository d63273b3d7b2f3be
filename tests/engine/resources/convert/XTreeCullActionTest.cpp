// Rebuilding a graph as a KD-tree cull group: the tree's shape (large, elongated, straddling and
// small nodes), the pre-order arrays, the rebuilt shapes per shader, the source graph's fate, and
// damaged or degenerate geometry.
#include "tests/engine/resources/convert/VisibilityTestScenes.h"
#include "tests/support/ErrorReportCapture.h"

#include "engine/resources/convert/XTreeCullAction.h"
#include "engine/resources/convert/ZefPreciousMark.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XTreeCullNode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Feeds small generated triangle scenes to an XTreeCullAction and checks the cull tree and meshes
// that come back. Apply collects the triangles of a graph and Build turns that collection into a
// group, so the two must run in this order, and a further Build needs a fresh Apply. The group's
// core is an XTreeCullNode whose parallel arrays hold one entry per tree node, while the group's
// children are the rebuilt shapes those entries index. Nodes lie in pre-order: a left child
// directly follows its parent, and m_NextOutside gives the index just past a node's subtree.
// TreeOf, Values and PrimitivesOf read these two halves back for comparison.
ZefPtr<XTreeCullAction> NewAction()
{
    return ZefPtr<XTreeCullAction>(static_cast<XTreeCullAction*>(ZefCreateInstance(XTreeCullAction::kClassGuid)));
}

// n triangles of extent 1 x 10 x 10 spread evenly along x over [0, 100], in the box
// [0, 100] x [0, 10] x [0, 10].
std::vector<XVector3> Slab(int n)
{
    std::vector<XVector3> corners;
    for (int i = 0; i < n; ++i) {
        const float x = float(i) * 99.0f / float(n - 1);
        corners.insert(corners.end(), {{x, 0, 0}, {x + 1, 10, 0}, {x, 0, 10}});
    }
    return corners;
}

// Returns null when the group has no core or a core of another class, so a test can tell a cull
// group from an ordinary one. The cast to XGroup is unchecked: the node passed in must be a group.
XTreeCullNode* TreeOf(XNode* node)
{
    auto* group = static_cast<XGroup*>(node);
    return group->m_Core != nullptr && group->m_Core->GetClass()->IsDerivedFrom(&XTreeCullNode::sClass)
               ? static_cast<XTreeCullNode*>(group->m_Core)
               : nullptr;
}

// Widens each element to int, so that arrays of different element types can all be compared with a
// plain std::vector<int> and print as numbers when a comparison fails.
template <class T> std::vector<int> Values(const MFieldArray<T>& array)
{
    std::vector<int> values;
    for (uint32_t i = 0; i < array.GetCount(); ++i)
        values.push_back(int(array[i]));
    return values;
}

// Sums over direct children only and casts without checking, so each child must be a shape with an
// indexed geometry set. Comparing the sum with the input count shows whether a triangle was lost
// or duplicated on the way into the tree.
uint32_t PrimitivesOf(const XGroup& group)
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < group.GetChildCount(); ++i)
        total += static_cast<XIndexedGeoSet*>(static_cast<XShape*>(group.GetChild(i))->m_Geometry)->m_PrimitiveCount;
    return total;
}

// The new group, built with the source kept.
XGroup* BuildKept(XTreeCullAction& action, XNode* root)
{
    EXPECT_EQ(action.SetReplaceSource(0), S_OK);
    EXPECT_EQ(action.Apply(root), S_OK);
    return static_cast<XGroup*>(action.Build());
}

TEST(TreeCull, KeepsAHundredTrianglesInOneLeaf)
{
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(Slab(100)).Get()}, "Level");
    ZefPtr<XTreeCullAction> action = NewAction();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    EXPECT_STREQ(kd->m_Name.c_str(), "KD_Root_Level");
    XTreeCullNode* tree = TreeOf(kd);
    ASSERT_NE(tree, nullptr);
    // With a single node the subtree ends at index 1, which is also what marks a leaf: its
    // m_NextOutside is its own index plus one. Axis 4 says the same, as 0 stands for a split along
    // x.
    EXPECT_EQ(Values(tree->m_NextOutside), std::vector<int>({1}));
    EXPECT_EQ(Values(tree->m_Axes), std::vector<int>({4}));
    EXPECT_EQ(Values(tree->m_ShapeCount), std::vector<int>({1}));
    EXPECT_EQ(Values(tree->m_PVS), std::vector<int>({0xFF}));
    ASSERT_EQ(kd->GetChildCount(), 1u);
    EXPECT_EQ(PrimitivesOf(*kd), 100u);
    EXPECT_FLOAT_EQ(tree->m_Min[0].x, 0);
    EXPECT_FLOAT_EQ(tree->m_Max[0].x, 100);
    EXPECT_NEAR(kd->m_Bounds.Centre.x, 50, 1e-4);
    // The sphere's radius is half the box diagonal: sqrt(100² + 10² + 10²) / 2, about 50.5.
    EXPECT_NEAR(kd->m_Bounds.Radius, std::sqrt(100.0f * 100 + 200) / 2, 1e-3);
    // The source is untouched.
    EXPECT_EQ(scene->GetChildCount(), 1u);
    EXPECT_NE(static_cast<XShape*>(scene->GetChild(0))->m_Geometry, nullptr);
}

TEST(TreeCull, SplitsAnElongatedSceneAtItsMiddleIntoTwoLeaves)
{
    // 300 triangles in 100 x 10 x 10: x is 2 * 100 / 20 = 10 times the others' mean, above 4.
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(Slab(300)).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    XTreeCullNode* tree = TreeOf(kd);
    ASSERT_NE(tree, nullptr);
    // Node 0 is the root, 1 its left leaf and 2 its right leaf. Skipping the root or the right
    // leaf leads to 3, the end of the tree, while skipping the left leaf leads to its sibling at
    // 2.
    EXPECT_EQ(Values(tree->m_NextOutside), std::vector<int>({3, 2, 3}));
    EXPECT_EQ(Values(tree->m_Axes), std::vector<int>({0, 4, 4}));
    EXPECT_FLOAT_EQ(tree->m_Splits[0], 50);
    // Every straddler reached only a little past the plane and moved into a child.
    EXPECT_EQ(Values(tree->m_ShapeCount), std::vector<int>({0, 1, 1}));
    // The index is a running count of the shapes before a node, so the root has an entry even
    // though it owns none, and the left leaf starts at 0 as well.
    EXPECT_EQ(Values(tree->m_ShapeIndex), std::vector<int>({0, 0, 1}));
    EXPECT_GE(tree->m_Max[1].x, 50);
    EXPECT_LE(tree->m_Min[2].x, 50);
    EXPECT_EQ(PrimitivesOf(*kd), 300u);
    // Three nodes take (3 + 7) / 8 = 1 byte each.
    EXPECT_EQ(tree->m_PVS.GetCount(), 3u);
}

// The two added triangles stay inside the slab's box, so the split remains at x = 50. Their
// centroids are at x = 48.3 and 36.7, both on the left, and they differ in how far they reach
// over: 5 / 50 = 10 % against 20 / 50 = 40 %.
TEST(TreeCull, MovesNearStraddlersIntoAChildAndKeepsFarOnesAtTheParent)
{
    std::vector<XVector3> corners = Slab(300);
    // Centroid left of x = 50; reaches 10 % past the plane (of the left child's extent 50).
    corners.insert(corners.end(), {{45, 0, 0}, {45, 10, 0}, {55, 5, 10}});
    // Centroid left of the plane, but reaches 40 % past it.
    corners.insert(corners.end(), {{20, 0, 0}, {20, 10, 0}, {70, 5, 10}});
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(corners).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    XTreeCullNode* tree = TreeOf(kd);
    ASSERT_EQ(Values(tree->m_Axes), std::vector<int>({0, 4, 4}));
    // The left box grew from 50 to 55 to enclose the straddler it took in. Without that growth a
    // cull test on the box could drop a triangle that is still in view.
    EXPECT_FLOAT_EQ(tree->m_Max[1].x, 55);
    EXPECT_EQ(Values(tree->m_ShapeCount), std::vector<int>({1, 1, 1}));
    EXPECT_EQ(Values(tree->m_ShapeIndex), std::vector<int>({0, 1, 2}));
    // Shapes follow node order, so the root's own mesh is child 0 and holds just the far
    // straddler.
    const auto* parentMesh = static_cast<XIndexedGeoSet*>(static_cast<XShape*>(kd->GetChild(0))->m_Geometry);
    EXPECT_EQ(parentMesh->m_PrimitiveCount, 1u);
    EXPECT_EQ(PrimitivesOf(*kd), 302u);
}

TEST(TreeCull, GivesEveryNodeItsPreOrderArraysInADeeperTree)
{
    // Leaves of at most 20 triangles: a deeper tree whose arrays must still describe it.
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(Slab(300)).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    EXPECT_EQ(action->SetMaxLeafTriangles(20), S_OK);
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    XTreeCullNode* tree = TreeOf(kd);
    const uint32_t count = tree->m_Min.GetCount();
    // Seven nodes would fill a tree of three levels, so a larger count proves at least a fourth.
    ASSERT_GT(count, 7u);
    EXPECT_EQ(tree->m_NextOutside[0], count);
    uint32_t shapes = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const bool leaf = tree->m_NextOutside[i] == i + 1;
        EXPECT_EQ(leaf, tree->m_Axes[i] == 4) << "node " << i;
        if (!leaf) {
            // The right child is found by skipping the left one: it starts where the left subtree
            // ends. Both the right child and the parent must then end at the same index, since
            // nothing follows the right subtree inside the parent.
            const uint32_t right = tree->m_NextOutside[i + 1];
            EXPECT_GT(right, i + 1);
            EXPECT_EQ(tree->m_NextOutside[right], tree->m_NextOutside[i]) << "node " << i;
            // The children's boxes lie on their sides of the plane (before growing for straddlers).
            EXPECT_LE(tree->m_Min[i + 1].x, tree->m_Splits[i]);
        }
        EXPECT_LE(tree->m_ShapeIndex[i] + tree->m_ShapeCount[i], kd->GetChildCount());
        shapes += tree->m_ShapeCount[i];
    }
    // The per-node counts add up to the number of children, so together with the range check above
    // no shape is left without a node.
    EXPECT_EQ(shapes, kd->GetChildCount());
    EXPECT_EQ(PrimitivesOf(*kd), 300u);
    // Each node has a row with one bit per node, rounded up to whole bytes: 9 nodes would need 2
    // bytes each, 18 in all.
    EXPECT_EQ(tree->m_PVS.GetCount(), count * ((count + 7) / 8));
}

TEST(TreeCull, RebuildsOneShapePerShaderWithItsTransparencyBits)
{
    ZefPtr<XSimpleShader> stone = MakeScene<XSimpleShader>();
    ZefPtr<XSimpleShader> glass = MakeScene<XSimpleShader>();
    const std::vector<XVector3> corners = Slab(40);
    // The 120 corners are cut at multiples of three so that no triangle is torn apart: 10
    // triangles of stone, 20 of glass, then 10 of stone. The two stone shapes must merge into one
    // mesh of 20 although the glass one stands between them.
    ZefPtr<XShape> a = TriangleShape(std::vector<XVector3>(corners.begin(), corners.begin() + 30), stone.Get());
    ZefPtr<XShape> b = TriangleShape(std::vector<XVector3>(corners.begin() + 30, corners.begin() + 90), glass.Get());
    ZefPtr<XShape> c = TriangleShape(std::vector<XVector3>(corners.begin() + 90, corners.end()), stone.Get());
    b->SetTransparencyClass(kTransparencyBlended);
    ZefPtr<XGroup> scene = GroupOf({a.Get(), b.Get(), c.Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    ASSERT_EQ(kd->GetChildCount(), 2u);
    auto* first = static_cast<XShape*>(kd->GetChild(0));
    auto* second = static_cast<XShape*>(kd->GetChild(1));
    EXPECT_EQ(first->m_Shader, stone.Get());
    EXPECT_EQ(first->GetTransparencyClass(), kTransparencyOpaque);
    EXPECT_EQ(static_cast<XIndexedGeoSet*>(first->m_Geometry)->m_PrimitiveCount, 20u);
    EXPECT_EQ(second->m_Shader, glass.Get());
    EXPECT_EQ(second->GetTransparencyClass(), kTransparencyBlended);
    EXPECT_EQ(static_cast<XIndexedGeoSet*>(second->m_Geometry)->m_PrimitiveCount, 20u);
}

TEST(TreeCull, CollectsPositionsInWorldSpace)
{
    ZefPtr<XMatrix> move = MakeScene<XMatrix>();
    // The matrix is the core of the inner group and so moves only that group's triangle, to x from
    // 1000 to 1001 at z = -5. In local coordinates the box would end at x = 1 and begin at z = 0.
    move->m_Matrix.SetTranslation(1000, 0, -5);
    ZefPtr<XGroup> moved = GroupOf({TriangleShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Get()});
    moved->SetCore(move.Get());
    ZefPtr<XGroup> scene = GroupOf({moved.Get(), TriangleShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    XTreeCullNode* tree = TreeOf(kd);
    EXPECT_FLOAT_EQ(tree->m_Min[0].z, -5);
    EXPECT_FLOAT_EQ(tree->m_Max[0].x, 1001);
}

TEST(TreeCull, CollectsPlainTriangleSetsAsWellAsIndexedOnes)
{
    const std::vector<XVector3> corners = Slab(10);
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    std::copy(corners.begin(), corners.end(), coords->m_Coord.Edit(uint32_t(corners.size())));
    ZefPtr<XTriangleSet> plain = MakeScene<XTriangleSet>();
    plain->SetCoordSet(coords.Get());
    // The plain set carries no indices; each three consecutive coordinates form a triangle, so 30
    // coordinates make the 10 primitives set here.
    plain->m_PrimitiveCount = 10;
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetGeometry(plain.Get());
    ZefPtr<XGroup> scene = GroupOf({shape.Get(), TriangleShape(Slab(5)).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    EXPECT_EQ(PrimitivesOf(*kd), 15u);
}

TEST(TreeCull, CarriesNormalsAndColoursAndGivesShapesWithoutThemTheBuildersDefaults)
{
    // A red triangle with normals along x, stretched twice along x; a bare one beside it.
    ZefPtr<XShape> painted = TriangleShape({{10, 0, 0}, {11, 0, 0}, {10, 1, 0}});
    auto* paintedSet = static_cast<XIndexedTriangleSet*>(painted->m_Geometry);
    ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
    std::fill_n(normals->m_Normal.Edit(3), 3, XVector3{1, 0, 0});
    paintedSet->SetNormalSet(normals.Get());
    ZefPtr<XColor4fSet> colours = MakeScene<XColor4fSet>();
    std::fill_n(colours->m_Color.Edit(3), 3, ZefColor4f{1, 0, 0, 1});
    paintedSet->SetColorSet(colours.Get());
    ZefPtr<XMatrix> stretch = MakeScene<XMatrix>();
    stretch->m_Matrix.SetScale(2, 1, 1);
    ZefPtr<XGroup> stretched = GroupOf({painted.Get()});
    stretched->SetCore(stretch.Get());
    ZefPtr<XGroup> scene = GroupOf({stretched.Get(), TriangleShape({{-5, 0, 0}, {-4, 0, 0}, {-5, 1, 0}}).Get()});

    ZefPtr<XTreeCullAction> action = NewAction();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    ASSERT_EQ(kd->GetChildCount(), 1u) << "one shader, all opaque: one mesh";
    const auto* mesh = static_cast<XIndexedGeoSet*>(static_cast<XShape*>(kd->GetChild(0))->m_Geometry);
    const auto* coords = static_cast<XCoord3fSet*>(mesh->m_CoordSet);
    const auto* meshNormals = static_cast<XNormal3fSet*>(mesh->m_NormalSet);
    const auto* meshColours = static_cast<XColor4ubSet*>(mesh->m_ColorSet);
    ASSERT_NE(coords, nullptr);
    ASSERT_NE(meshNormals, nullptr);
    ASSERT_NE(meshColours, nullptr);
    ASSERT_EQ(coords->m_Coord.GetCount(), 6u);
    for (uint32_t v = 0; v < 6; ++v) {
        const ZefColor4ub colour = meshColours->m_Color[v];
        // The stretch takes the painted triangle from x = 10..11 to 20..22, while the bare one
        // stays below zero. Position therefore tells which source a vertex came from, whatever
        // order the mesh keeps them in.
        if (coords->m_Coord[v].x >= 20) {
            // The inverse transpose of a scale by 2 is a scale by 1/2, so the normal (1, 0, 0)
            // becomes (0.5, 0, 0). The value also shows that the result is not brought back to
            // unit length.
            EXPECT_FLOAT_EQ(meshNormals->m_Normal[v].x, 0.5f) << "normals take the inverse transpose";
            EXPECT_EQ(colour.r, 255);
            EXPECT_EQ(colour.g, 0);
        } else {
            EXPECT_FLOAT_EQ(meshNormals->m_Normal[v].x, 0);
            EXPECT_EQ(colour.g, 255) << "no colour means white, not black";
            EXPECT_EQ(colour.a, 255);
        }
    }
}

TEST(TreeCull, ReplacesTheSourceButLeavesAPreciousGroupAlone)
{
    ZefPtr<XShape> plain = TriangleShape(Slab(20));
    ZefPtr<XShape> kept = TriangleShape({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    ZefPtr<XMatrix> core = MakeScene<XMatrix>();
    // The mark sits on the group's core, not on the group, and is added to the flags already there
    // so that the others survive.
    core->SetInternalFlags(uint8_t(core->GetInternalFlags() | kContainerPrecious));
    ZefPtr<XGroup> precious = GroupOf({kept.Get()}, "Precious");
    precious->SetCore(core.Get());
    ZefPtr<XGroup> scene = GroupOf({plain.Get(), precious.Get()}, "Level");
    ZefPtr<XTreeCullAction> action = NewAction();
    ASSERT_EQ(action->Apply(scene.Get()), S_OK);
    // Checked before Build, which empties the collection. Only the plain shape counts, as
    // collecting does not enter the precious group.
    EXPECT_EQ(action->GetSourceShapeCount(), 1u);
    XNode* result = action->Build();
    ASSERT_EQ(result, scene.Get());
    // The emptied shape is pruned away; the precious group stays; the new group comes last.
    ASSERT_EQ(scene->GetChildCount(), 2u);
    EXPECT_EQ(scene->GetChild(0), precious.Get());
    auto* kd = static_cast<XGroup*>(scene->GetChild(1));
    EXPECT_STREQ(kd->m_Name.c_str(), "KD_Root_Level");
    ASSERT_NE(TreeOf(kd), nullptr);
    EXPECT_EQ(PrimitivesOf(*kd), 20u);
    // The collected shape lost its geometry and shader; the precious group is as it was.
    EXPECT_EQ(plain->m_Geometry, nullptr);
    EXPECT_EQ(plain->m_Shader, nullptr);
    EXPECT_EQ(precious->GetChildCount(), 1u);
    EXPECT_NE(kept->m_Geometry, nullptr);

    // Applied again, the earlier tree's shapes are collected afresh and the tree rebuilt.
    ASSERT_EQ(action->Apply(scene.Get()), S_OK);
    // The 20 triangles now come from the tree group inside the scene, since the original shape has
    // no geometry any more. The precious triangle is still left out; with it the count would be
    // 21.
    EXPECT_EQ(action->GetTriangleCount(), 20u);
}

// A Build without a new Apply still yields a valid group: one leaf, no shapes. Code that walks the
// tree can therefore rely on node 0 being there.
TEST(TreeCull, ConsumesItsCollectionInBuild)
{
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(Slab(30)).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    ASSERT_NE(BuildKept(*action, scene.Get()), nullptr);
    EXPECT_EQ(action->GetTriangleCount(), 0u);
    ZefPtr<XNode> empty(action->Build());
    ASSERT_NE(empty, nullptr);
    XTreeCullNode* tree = TreeOf(empty.Get());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Values(tree->m_NextOutside), std::vector<int>({1}));
    EXPECT_EQ(static_cast<XGroup*>(empty.Get())->GetChildCount(), 0u);
}

TEST(TreeCull, LeavesOutTrianglesThatAreNotFinite)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<XVector3> corners = Slab(12);
    corners.insert(corners.end(), {{nan, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    corners.insert(corners.end(), {{0, 0, 0}, {std::numeric_limits<float>::infinity(), 0, 0}, {0, 1, 0}});
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(corners).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    // Created before the build so that the report is caught. Both bad triangles are counted in a
    // single message, hence one occurrence that names 2.
    ErrorReportCapture errors;
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    EXPECT_EQ(errors.Occurrences("2 triangles with coordinates that are not finite"), 1) << errors.Text();
    EXPECT_EQ(PrimitivesOf(*kd), 12u);
    // One infinite corner let into the box would make this maximum infinite, and no middle to
    // split at could be worked out from it.
    EXPECT_TRUE(std::isfinite(TreeOf(kd)->m_Max[0].x));
}

struct DegenerateCase
{
    // Becomes the test's name suffix, so it must be unique among the cases and made of characters
    // googletest accepts in a name.
    const char* Name;
    std::vector<XVector3> Corners;
    uint32_t MaxLeafTriangles;
};

class TreeCullDegenerate : public testing::TestWithParam<DegenerateCase>
{
};

// The shape of the tree is left open, because such input has no obvious right split. What must
// hold is that splitting ends, that at least one node exists even without triangles, and that the
// root's subtree spans the whole array.
TEST_P(TreeCullDegenerate, EndsWithATreeItsArraysCanHold)
{
    const DegenerateCase& c = GetParam();
    ZefPtr<XGroup> scene = GroupOf({TriangleShape(c.Corners).Get()});
    ZefPtr<XTreeCullAction> action = NewAction();
    EXPECT_EQ(action->SetMaxLeafTriangles(c.MaxLeafTriangles), S_OK);
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    XTreeCullNode* tree = TreeOf(kd);
    const uint32_t count = tree->m_Min.GetCount();
    ASSERT_GE(count, 1u);
    EXPECT_LE(count, XTreeCullAction::kMaxNodes);
    EXPECT_EQ(tree->m_NextOutside[0], count);
}

// All copies share one centroid, so no plane can divide them by it. A builder that went on
// splitting until a leaf was small enough would never finish.
std::vector<XVector3> Repeated(std::vector<XVector3> triangle, int n)
{
    std::vector<XVector3> corners;
    for (int i = 0; i < n; ++i)
        corners.insert(corners.end(), triangle.begin(), triangle.end());
    return corners;
}

// The triangles have no area and the box no extent in y and z, so the mean of the other two
// extents, by which elongation is judged, is zero. Centroids lie at x = i + 1, so unlike repeated
// triangles these can be divided.
std::vector<XVector3> OnALine(int n)
{
    std::vector<XVector3> corners;
    for (int i = 0; i < n; ++i)
        corners.insert(corners.end(), {{float(i), 0, 0}, {float(i) + 2, 0, 0}, {float(i) + 1, 0, 0}});
    return corners;
}

// The limit of 256 is exceeded by the repeated triangles, which makes the builder try to split
// them. A limit of 0 can never be met by a leaf with triangles in it, so there something else has
// to stop the splitting.
INSTANTIATE_TEST_SUITE_P(
    Scenes, TreeCullDegenerate,
    testing::Values(
        DegenerateCase{"ThousandIdenticalTriangles", Repeated({{0, 0, 0}, {5, 0, 0}, {0, 5, 5}}, 1000), 256},
        DegenerateCase{"ThousandPoints", Repeated({{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, 1000), 256},
        DegenerateCase{"LongThinTrianglesOnTopOfEachOther", Repeated({{0, 0, 0}, {100, 0, 0}, {0, 1, 1}}, 300), 256},
        DegenerateCase{"TrianglesOnALine", OnALine(2000), 10}, DegenerateCase{"NoLeafRoomAtAll", Slab(300), 0},
        DegenerateCase{"NoTriangles", {}, 256}),
    [](const testing::TestParamInfo<DegenerateCase>& info) { return std::string(info.param.Name); });

TEST(TreeCull, StopsSplittingBeforeItsArraysOverflow)
{
    // One-triangle leaves for 40000 triangles would need about 80000 nodes.
    std::vector<ZefPtr<XShape>> shapes;
    std::vector<XNode*> nodes;
    for (int s = 0; s < 4; ++s) {
        std::vector<XVector3> corners;
        for (int i = 0; i < 10000; ++i) {
            // Since 37 and 100 share no factor, y runs through all of 0 to 99 in every hundred
            // triangles. The centroids thus differ throughout and there is always something left
            // to split, so the limit is what ends the growth.
            const float x = float(s * 10000 + i) * 0.1f, y = float((i * 37) % 100);
            corners.insert(corners.end(), {{x, y, 0}, {x + 0.05f, y, 0}, {x, y + 0.05f, 0.05f}});
        }
        shapes.push_back(TriangleShape(corners));
        nodes.push_back(shapes.back().Get());
    }
    ZefPtr<XGroup> scene = GroupOf(nodes);
    ZefPtr<XTreeCullAction> action = NewAction();
    EXPECT_EQ(action->SetMaxLeafTriangles(0), S_OK);
    // The tree grows up to what its arrays and the engine heap hold, and no further.
    const uint32_t limit = XTreeCullAction::NodeLimit();
    XGroup* kd = BuildKept(*action, scene.Get());
    ASSERT_NE(kd, nullptr);
    XTreeCullNode* tree = TreeOf(kd);
    const uint32_t count = tree->m_Min.GetCount();
    EXPECT_GT(limit, 10000u);
    EXPECT_LE(limit, XTreeCullAction::kMaxNodes);
    EXPECT_LE(count, limit);
    // A split adds two nodes at once, so the count is always odd and may stop short of the limit:
    // with room for 10 nodes the tree ends at 9.
    EXPECT_GE(count + 2, limit);
    EXPECT_EQ(tree->m_NextOutside[0], count);
    // Reaching the limit costs no triangles: those that could not be divided further stay together
    // in larger leaves.
    EXPECT_EQ(PrimitivesOf(*kd), 40000u);
}

} // namespace
