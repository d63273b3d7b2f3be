// Geometry customisation for target platform 3: packed positions, normals and texture
// coordinates, indexed sets keeping float positions, and no change for other platforms.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/scene/actions/XCustomizeGeometryAction.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XNormal4bSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XTexCoord2sSet.h"
#include "engine/scene/graph/XShape.h"

namespace {
// Writes a one-element array; the set's type decides which field gets it. A type other than
// XCoord3fSet must have an m_Normal whose Edit gives XVector3 values.
template <class TSet> void Fill(TSet* set, const XVector3& value)
{
    XVector3* v = nullptr;
    // The choice must be made at compile time: a plain if would compile both branches, so each set
    // type would need both fields.
    if constexpr (std::is_same_v<TSet, XCoord3fSet>)
        v = set->m_Coord.Edit(1);
    else
        v = set->m_Normal.Edit(1);
    v[0] = value;
}

ZefPtr<XTexCoord2fSet> Uvs(float u, float v)
{
    ZefPtr<XTexCoord2fSet> set = MakeScene<XTexCoord2fSet>();
    set->m_TexCoord.Edit(1)[0] = {u, v};
    return set;
}

// Gives the set one vertex in each of three float sets. The temporaries are gone on return, so the
// geometry set's own references keep them alive.
template <class TGeoSet> ZefPtr<TGeoSet> FloatSet()
{
    ZefPtr<TGeoSet> set = MakeScene<TGeoSet>();
    ZefPtr<XCoord3fSet> coords = MakeScene<XCoord3fSet>();
    Fill(coords.Get(), XVector3{1, 2, 3});
    ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
    Fill(normals.Get(), XVector3{0.5f, -0.99f, 1.0f});
    set->SetCoordSet(coords.Get());
    set->SetNormalSet(normals.Get());
    set->SetTexCoordSet(Uvs(0.25f, -1.5f).Get());
    return set;
}

// Runs a new action each time, so no platform carries over. The root may be a geometry set or a
// node above one.
ZefResult Customize(XContainer* root, uint32_t platform)
{
    ZefPtr<XCustomizeGeometryAction> action(
        static_cast<XCustomizeGeometryAction*>(XCustomizeGeometryAction::sClass.CreateInstance()));
    EXPECT_EQ(action->GetTargetPlatform(), 2u);
    EXPECT_EQ(action->SetTargetPlatform(platform), S_OK);
    return action->Apply(root);
}
} // namespace

TEST(CustomizeGeometryActionTest, OtherPlatformsChangeNothing)
{
    ZefPtr<XTriangleSet> set = FloatSet<XTriangleSet>();
    // Comparing addresses shows that the sets were not replaced, even by ones with equal values.
    XCoordSet* coords = set->m_CoordSet;
    XNormalSet* normals = set->m_NormalSet;
    ASSERT_EQ(Customize(set.Get(), 2), S_OK);
    EXPECT_EQ(set->m_CoordSet, coords);
    EXPECT_EQ(set->m_NormalSet, normals);
}

TEST(CustomizeGeometryActionTest, PlatformThreePacksEveryFloatSet)
{
    ZefPtr<XTriangleSet> set = FloatSet<XTriangleSet>();
    // Starting at the shape shows that the action reaches the geometry below it.
    ZefPtr<XShape> shape = MakeScene<XShape>();
    shape->SetGeometry(set.Get());
    ASSERT_EQ(Customize(shape.Get(), 3), S_OK);

    // The class is asserted first because the cast on the next line is unchecked.
    ASSERT_EQ(set->m_NormalSet->GetClass(), &XNormal4bSet::sClass);
    const ZefVec4b n = static_cast<XNormal4bSet*>(set->m_NormalSet)->m_Normal[0];
    // Normals are scaled by 64: 0.5 gives 32, 1.0 gives 64, and -0.99 gives -63.36, which ends as
    // -63 and so is not rounded down to -64.
    EXPECT_EQ(n.x, 32);
    EXPECT_EQ(n.y, -63);
    EXPECT_EQ(n.z, 64);
    EXPECT_EQ(n.w, 0);
    ASSERT_EQ(set->m_CoordSet->GetClass(), &XCoord4fSet::sClass);
    const ZefVec4f c = static_cast<XCoord4fSet*>(set->m_CoordSet)->m_Coord[0];
    EXPECT_EQ(c.x, 1.0f);
    EXPECT_EQ(c.z, 3.0f);
    // The float source has three components; the fourth is filled with 1.
    EXPECT_EQ(c.w, 1.0f);
    ASSERT_EQ(set->m_TexCoordSet->GetClass(), &XTexCoord2sSet::sClass);
    const ZefVec2s t = static_cast<XTexCoord2sSet*>(set->m_TexCoordSet)->m_TexCoord[0];
    // Texture coordinates are scaled by 4096: 0.25 gives 1024 and -1.5 gives -6144.
    EXPECT_EQ(t.x, 1024);
    EXPECT_EQ(t.y, -6144);
}

TEST(CustomizeGeometryActionTest, IndexedSetsKeepFloatPositionsAndTextureCoordinates)
{
    ZefPtr<XIndexedTriangleSet> set = FloatSet<XIndexedTriangleSet>();
    XCoordSet* coords = set->m_CoordSet;
    XTexCoordSet* uvs = set->m_TexCoordSet;
    ASSERT_EQ(Customize(set.Get(), 3), S_OK);
    EXPECT_EQ(set->m_CoordSet, coords);
    EXPECT_EQ(set->m_TexCoordSet, uvs);
    // The exception for indexed sets covers positions and texture coordinates; normals are packed
    // all the same.
    EXPECT_EQ(set->m_NormalSet->GetClass(), &XNormal4bSet::sClass);
}

TEST(CustomizeGeometryActionTest, MultiTextureSetsPackEachLayerAndValuesClampToTheirRange)
{
    ZefPtr<XTriangleSet> set = MakeScene<XTriangleSet>();
    ZefPtr<XMultiTexCoordSet> layers = MakeScene<XMultiTexCoordSet>();
    // Scaled by 4096 these give 409600 and -409600, far outside 16 bits, so they must end at 32767
    // and -32768 and not wrap.
    EXPECT_EQ(layers->m_TexCoordSets.Append(Uvs(100.0f, -100.0f).Get()), S_OK);
    EXPECT_EQ(layers->m_TexCoordSets.Append(Uvs(0.5f, 0.5f).Get()), S_OK);
    set->SetTexCoordSet(layers.Get());
    ZefPtr<XNormal3fSet> normals = MakeScene<XNormal3fSet>();
    // Scaled by 64 these are 192 and -192, which clamp to the signed byte limits 127 and -128.
    Fill(normals.Get(), XVector3{3.0f, -3.0f, 0.0f});
    set->SetNormalSet(normals.Get());
    ASSERT_EQ(Customize(set.Get(), 3), S_OK);

    // The multi-texture set stays the same object; its entries are what gets replaced.
    EXPECT_EQ(set->m_TexCoordSet, layers.Get());
    ASSERT_EQ(layers->m_TexCoordSets[0]->GetClass(), &XTexCoord2sSet::sClass);
    const ZefVec2s wide = static_cast<XTexCoord2sSet*>(layers->m_TexCoordSets[0])->m_TexCoord[0];
    EXPECT_EQ(wide.x, 32767);
    EXPECT_EQ(wide.y, -32768);
    EXPECT_EQ(static_cast<XTexCoord2sSet*>(layers->m_TexCoordSets[1])->m_TexCoord[0].x, 2048);
    const ZefVec4b n = static_cast<XNormal4bSet*>(set->m_NormalSet)->m_Normal[0];
    EXPECT_EQ(n.x, 127);
    EXPECT_EQ(n.y, -128);
}
