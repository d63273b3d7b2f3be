// The flatten action: matrix cores baked into coordinates and normals, kept cores, identity
// cores, nested interior nodes dissolved into their group, the root changed in place while
// shared sources stay untouched, unsupported vertex sets, and graphs that loop back.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XFlattenAction.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XShape.h"
#include "tests/support/ErrorReportCapture.h"

#include <string>
#include <vector>

namespace {
ZefPtr<XMatrix> Translation(float x, float y, float z)
{
    ZefPtr<XMatrix> core = MakeScene<XMatrix>();
    core->m_Matrix.SetTranslation(x, y, z);
    return core;
}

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
    c[0] = XVector3(0, 0, 0);
    c[1] = XVector3(1, 0, 0);
    c[2] = XVector3(0, 1, 0);
    ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
    XVector3* n = normals->m_Normal.Edit(3);
    n[0] = n[1] = n[2] = XVector3(0, 0, 1);
    set->SetCoordSet(coords.Get());
    set->SetNormalSet(normals.Get());
    set->m_PrimitiveCount = 1;
    shape->SetGeometry(set.Get());
    return shape;
}

XCoord3fSet* CoordsOf(XNode* shape)
{
    return static_cast<XCoord3fSet*>(static_cast<XGeoSet*>(static_cast<XShape*>(shape)->m_Geometry)->m_CoordSet);
}

std::vector<std::string> ChildNames(XInteriorNode* node)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
        names.emplace_back(node->GetChild(i)->m_Name.GetText());
    return names;
}

class FlattenActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        flatten = ZefPtr<XFlattenAction>(static_cast<XFlattenAction*>(XFlattenAction::sClass.CreateInstance()));
        ASSERT_NE(flatten.Get(), nullptr);
    }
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
    EXPECT_EQ(other->AddChild(moved.Get()), S_OK);
    XCoord3fSet* source = CoordsOf(shape.Get());

    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);

    auto* baked = static_cast<XGroup*>(root->GetChild(0));
    ASSERT_NE(baked, moved.Get());
    EXPECT_EQ(baked->GetCore(), nullptr);
    XCoord3fSet* coords = CoordsOf(baked->GetChild(0));
    ASSERT_NE(coords, source);
    EXPECT_EQ(coords->m_Coord[0], XVector3(1, 2, 3));
    EXPECT_EQ(coords->m_Coord[1], XVector3(2, 2, 3));
    EXPECT_EQ(coords->m_Coord[2], XVector3(1, 3, 3));
    // The shared source is as it was.
    EXPECT_EQ(other->GetChild(0), moved.Get());
    EXPECT_NE(moved->GetCore(), nullptr);
    EXPECT_EQ(moved->GetChild(0), shape.Get());
    EXPECT_EQ(source->m_Coord[1], XVector3(1, 0, 0));
}

TEST_F(FlattenActionTest, NormalsFollowTheInverseTranspose)
{
    ZefPtr<XMatrix> squash = MakeScene<XMatrix>();
    squash->m_Matrix.SetScale(1, 1, 0.5f);
    ZefPtr<XGroup> root = GroupWith(squash.Get());
    EXPECT_EQ(root->AddChild(Triangle("tri").Get()), S_OK);
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);
    auto* set = static_cast<XGeoSet*>(static_cast<XShape*>(root->GetChild(0))->m_Geometry);
    EXPECT_EQ(static_cast<XNormal3fSet*>(set->m_NormalSet)->m_Normal[0], XVector3(0, 0, 2));
}

TEST_F(FlattenActionTest, KeptCoreStaysAndRestartsTheAccumulation)
{
    ZefPtr<XMatrix> kept = Translation(0, 5, 0);
    kept->SetInternalFlags(0x08);
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> animated = GroupWith(kept.Get());
    ZefPtr<XGroup> inner = GroupWith(Translation(1, 0, 0).Get());
    EXPECT_EQ(inner->AddChild(Triangle("tri").Get()), S_OK);
    EXPECT_EQ(animated->AddChild(inner.Get()), S_OK);
    EXPECT_EQ(root->AddChild(animated.Get()), S_OK);

    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);
    auto* keptGroup = static_cast<XGroup*>(root->GetChild(0));
    EXPECT_EQ(keptGroup->GetCore(), kept.Get());
    auto* bakedInner = static_cast<XGroup*>(keptGroup->GetChild(0));
    EXPECT_EQ(bakedInner->GetCore(), nullptr);
    EXPECT_EQ(CoordsOf(bakedInner->GetChild(0))->m_Coord[0], XVector3(1, 0, 0));
}

TEST_F(FlattenActionTest, IdentityCoreBakesNothingButIsRemoved)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XGroup> group = GroupWith(Translation(0, 0, 0).Get());
    ZefPtr<XShape> shape = Triangle("tri");
    EXPECT_EQ(group->AddChild(shape.Get()), S_OK);
    EXPECT_EQ(root->AddChild(group.Get()), S_OK);
    XCoord3fSet* source = CoordsOf(shape.Get());
    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), S_OK);
    EXPECT_EQ(root->GetChild(0), group.Get());
    EXPECT_EQ(group->GetCore(), nullptr);
    EXPECT_EQ(CoordsOf(group->GetChild(0)), source);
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
    EXPECT_EQ(nested->m_Children.Append(nullptr), S_OK);

    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kDissolveNodes), S_OK);
    EXPECT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"a", "d", "b", "c"}));
}

TEST_F(FlattenActionTest, RootIsChangedInPlaceWithBothModes)
{
    ZefPtr<XGroup> root = GroupWith(Translation(0, 0, 7).Get());
    ZefPtr<XInteriorNode> nested = MakeScene<XInteriorNode>();
    EXPECT_EQ(nested->AddChild(Triangle("b").Get()), S_OK);
    EXPECT_EQ(root->AddChild(Triangle("a").Get()), S_OK);
    EXPECT_EQ(root->AddChild(nested.Get()), S_OK);

    ASSERT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes), S_OK);
    EXPECT_EQ(flatten->GetFlattenMode(), XFlattenAction::kBakeMatrices | XFlattenAction::kDissolveNodes);
    EXPECT_EQ(root->GetCore(), nullptr);
    ASSERT_EQ(ChildNames(root.Get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(CoordsOf(root->GetChild(0))->m_Coord[0], XVector3(0, 0, 7));
    EXPECT_EQ(CoordsOf(root->GetChild(1))->m_Coord[0], XVector3(0, 0, 7));
}

TEST_F(FlattenActionTest, PackedCoordinatesCannotBeBaked)
{
    ZefPtr<XGroup> root = GroupWith(Translation(1, 0, 0).Get());
    ZefPtr<XShape> shape = Triangle("packed");
    static_cast<XGeoSet*>(shape->m_Geometry)->SetCoordSet(MakeScene<XCoord3sSet>().Get());
    EXPECT_EQ(root->AddChild(shape.Get()), S_OK);
    EXPECT_EQ(Flatten(root.Get(), XFlattenAction::kBakeMatrices), E_FAIL);
    EXPECT_NE(root->GetCore(), nullptr);
}

TEST_F(FlattenActionTest, GraphThatLoopsBackEndsWithAnError)
{
    ZefPtr<XGroup> root = MakeScene<XGroup>();
    ZefPtr<XInteriorNode> node = MakeScene<XInteriorNode>();
    EXPECT_EQ(root->AddChild(node.Get()), S_OK);
    EXPECT_EQ(node->AddChild(root.Get()), S_OK);
    ErrorReportCapture errors;
    EXPECT_EQ(Flatten(root.Get(), XFlattenAction::kDissolveNodes), E_FAIL);
    EXPECT_EQ(node->m_Children.Remove(0), S_OK);
}
