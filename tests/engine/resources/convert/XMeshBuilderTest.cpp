// The mesh builder: welding, passes, triangles and fans, attribute sets, the vertex stream, and
// meshes too large for 16-bit indices.
#include "tests/engine/scene/SceneTestEnvironment.h"

#include "engine/resources/convert/XMeshBuilder.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XWeightSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tests here send polygons to a mesh builder, call Build and read the finished meshes back.
// Corners pass through the fixture's Polygon helper, or in one test through the builder's vertex
// stream, and Build returns how many meshes came out. Build works from the polygons collected so
// far and leaves them in place, so several tests change a setting and build again without sending
// anything twice. Indices and VertexCount then show how corners were welded, and the class name of
// a mesh shows whether it holds fans or plain triangles.
struct Corner
{
    float X, Y, Z;
    // Opaque unless a test says otherwise; an alpha below 1 can move a triangle to the translucent
    // pass.
    float Alpha = 1.0f;
};

// googletest makes a new fixture object for each test, so options, tolerances and polygons never
// carry over from one test to the next.
class MeshBuilderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Builder = MakeScene<XMeshBuilder>();
        ASSERT_NE(m_Builder, nullptr);
        // Build returns 0 in mode 0, so without this call the other tests would get no meshes.
        EXPECT_EQ(m_Builder->SetMode(1), S_OK);
    }
    // Sends the colour ahead of its vertex, because a vertex takes the attributes that are current
    // when it arrives. Each call must answer S_OK even for a polygon that is later dropped for
    // having too few corners.
    void Polygon(const std::vector<Corner>& corners)
    {
        EXPECT_EQ(m_Builder->BeginPolygon(), S_OK);
        for (const Corner& c : corners) {
            EXPECT_EQ(m_Builder->Colour(1, 1, 1, c.Alpha), S_OK);
            EXPECT_EQ(m_Builder->Vertex(c.X, c.Y, c.Z), S_OK);
        }
        EXPECT_EQ(m_Builder->EndPolygon(), S_OK);
    }

    // Copies the index list, so the result stays usable after another Build. The mesh number must
    // be below what Build returned: GetMesh gives null past the last mesh, and that is not tested
    // here.
    std::vector<uint16_t> Indices(uint32_t mesh) const
    {
        const XIndexSet* set = static_cast<const XIndexSet*>(m_Builder->GetMesh(mesh, nullptr)->m_IndexSet);
        return std::vector<uint16_t>(set->m_Index.GetData(), set->m_Index.GetData() + set->m_Index.GetCount());
    }

    // Counts the positions left after welding, not the corners that were sent.
    uint32_t VertexCount(uint32_t mesh) const
    {
        return static_cast<const XCoord3fSet*>(m_Builder->GetMesh(mesh, nullptr)->m_CoordSet)->m_Coord.GetCount();
    }

    ZefPtr<XMeshBuilder> m_Builder;
};

TEST_F(MeshBuilderTest, TrianglesSharingAnEdgeShareTheirVertices)
{
    // Six corners are sent and two of them, (0,0,0) and (1,1,0), occur twice, which leaves four
    // vertices. They are numbered in order of first use, so the second triangle reads 0, 2, 3.
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Polygon({{0, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_EQ(m_Builder->Build(), 1u);
    // Neither 0 nor 1, so the check below fails if GetMesh leaves the flag unwritten.
    uint8_t translucent = 9;
    XIndexedGeoSet* mesh = m_Builder->GetMesh(0, &translucent);
    EXPECT_EQ(translucent, 0);
    EXPECT_STREQ(mesh->GetClass()->GetName(), "XIndexedTriangleSet");
    EXPECT_EQ(mesh->m_PrimitiveCount, 2u);
    EXPECT_EQ(VertexCount(0), 4u);
    EXPECT_EQ(Indices(0), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh->CheckCounts(), S_OK);
    EXPECT_EQ(m_Builder->GetMesh(1, nullptr), nullptr);
}

TEST_F(MeshBuilderTest, QuadBecomesAFanOrTwoTriangles)
{
    const std::vector<Corner> quad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Polygon(quad);
    ASSERT_EQ(m_Builder->Build(), 1u);
    auto* fans = static_cast<XIndexedTriangleFanSet*>(m_Builder->GetMesh(0, nullptr));
    EXPECT_STREQ(fans->GetClass()->GetName(), "XIndexedTriangleFanSet");
    // A fan counts as one primitive however many corners it has; the corner count is in
    // m_FanLength.
    EXPECT_EQ(fans->m_PrimitiveCount, 1u);
    ASSERT_EQ(fans->m_FanLength.GetCount(), 1u);
    EXPECT_EQ(fans->m_FanLength[0], 4);
    EXPECT_EQ(Indices(0), (std::vector<uint16_t>{0, 1, 2, 3}));

    // Clear drops the first quad, or the second Build would hold two of them. The mode survives
    // it, as the next Build succeeds without another SetMode.
    EXPECT_EQ(m_Builder->Clear(), S_OK);
    // Fans are on from the start: the first half got one without setting any option.
    EXPECT_EQ(m_Builder->ClearOption(kMeshBuildFans), S_OK);
    Polygon(quad);
    ASSERT_EQ(m_Builder->Build(), 1u);
    EXPECT_STREQ(m_Builder->GetMesh(0, nullptr)->GetClass()->GetName(), "XIndexedTriangleSet");
    EXPECT_EQ(Indices(0), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(MeshBuilderTest, TranslucentCornersMakeASecondPassUnlessSinglePass)
{
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    // One corner with alpha 0.5 is enough to move the whole triangle to the second mesh. Colours
    // are not enabled as an attribute here, so alpha decides the pass even when no colour set is
    // written.
    Polygon({{0, 0, 1}, {1, 0, 1, 0.5f}, {1, 1, 1}});
    ASSERT_EQ(m_Builder->Build(), 2u);
    uint8_t translucent = 0;
    m_Builder->GetMesh(1, &translucent);
    EXPECT_EQ(translucent, 1);

    // The same two polygons are built again. In a single pass they share one mesh, which is
    // reported as not translucent.
    EXPECT_EQ(m_Builder->SetSinglePass(1), S_OK);
    ASSERT_EQ(m_Builder->Build(), 1u);
    m_Builder->GetMesh(0, &translucent);
    EXPECT_EQ(translucent, 0);
    EXPECT_EQ(m_Builder->GetMesh(0, nullptr)->m_PrimitiveCount, 2u);
}

TEST_F(MeshBuilderTest, ColoursWeldOnlyWhenEqual)
{
    EXPECT_EQ(m_Builder->EnableAttribute(kMeshBuildColours), S_OK);
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Polygon({{0, 0, 0, 0.999f}, {1, 0, 0}, {1, 1, 0}});
    // Keeps both triangles in one mesh whatever their alpha, so that the vertex count covers them
    // both.
    EXPECT_EQ(m_Builder->SetSinglePass(1), S_OK);
    ASSERT_EQ(m_Builder->Build(), 1u);
    // Two of the second triangle's corners weld. The one with alpha 0.999 does not and becomes
    // vertex 3, although 0.999 * 255 = 254.7 is stored as the same byte as 1.0. Welding therefore
    // compares the colours as sent, before they are turned into bytes.
    EXPECT_EQ(VertexCount(0), 4u);
    const auto* colours = static_cast<const XColor4ubSet*>(m_Builder->GetMesh(0, nullptr)->m_ColorSet);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->m_Color[3].a, 255) << "0.999 rounds to 255 but still does not weld";
}

TEST_F(MeshBuilderTest, CornersWithinThePositionToleranceWeld)
{
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Polygon({{0.0005f, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_EQ(m_Builder->Build(), 1u);
    EXPECT_EQ(VertexCount(0), 4u);
    // The tolerance takes effect in Build, not when a vertex arrives: the same corners, 0.0005
    // apart, weld under the starting tolerance and stay separate under 0.0001.
    m_Builder->SetPositionTolerance(0.0001f);
    ASSERT_EQ(m_Builder->Build(), 1u);
    EXPECT_EQ(VertexCount(0), 5u);
}

TEST_F(MeshBuilderTest, ToleranceOfOneBuilderDoesNotReachAnother)
{
    ZefPtr<XMeshBuilder> other = MakeScene<XMeshBuilder>();
    // Set before the fixture's builder does any work, so a tolerance shared between builders would
    // give 5 vertices below instead of 4.
    other->SetPositionTolerance(0.0001f);
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Polygon({{0.0005f, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_EQ(m_Builder->Build(), 1u);
    EXPECT_EQ(VertexCount(0), 4u);
    // Reset gives a builder its start values back.
    m_Builder->SetPositionTolerance(0.0001f);
    ASSERT_EQ(m_Builder->Build(), 1u);
    EXPECT_EQ(VertexCount(0), 5u);
    // The same corners gave 5 vertices just above, so the 4 at the end shows that Reset undid the
    // tolerance. The mode is set again and the polygons are sent again afterwards.
    EXPECT_EQ(m_Builder->Reset(), S_OK);
    EXPECT_EQ(m_Builder->SetMode(1), S_OK);
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Polygon({{0.0005f, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    ASSERT_EQ(m_Builder->Build(), 1u);
    EXPECT_EQ(VertexCount(0), 4u);
}

// A wall at one x falls into one x bucket: its corners are still compared only with their
// neighbours, and it welds as before.
TEST_F(MeshBuilderTest, AWallAtOneXWeldsWithoutComparingEveryCornerWithEveryOther)
{
    constexpr int kSide = 60;
    EXPECT_EQ(m_Builder->ClearOption(kMeshBuildFans), S_OK);
    Polygon({{-1, 0, 0}, {-1, 1, 0}, {-1, 1, 1}}); // widens the bounds along x
    for (int y = 0; y < kSide; ++y)
        for (int z = 0; z < kSide; ++z)
            Polygon({{0, float(y), float(z)},
                     {0, float(y + 1), float(z)},
                     {0, float(y + 1), float(z + 1)},
                     {0, float(y), float(z + 1)}});
    ASSERT_EQ(m_Builder->Build(), 1u);
    // The 3600 quads share a grid of 61 * 61 = 3721 points, and the triangle at x = -1 adds its
    // own three, as it touches none of them.
    EXPECT_EQ(VertexCount(0), 3u + (kSide + 1) * (kSide + 1));
    const uint64_t corners = 3 + 4ull * kSide * kSide;
    // There are 14403 corners, so the limit is 144030 comparisons. Comparing every pair would take
    // about 104 million, so a search that falls back to that fails clearly.
    EXPECT_LT(m_Builder->GetWeldComparisons(), 10 * corners);
}

TEST_F(MeshBuilderTest, TooManyWeightsAreRefusedAndChangeNothing)
{
    // Holds as many values as the largest count passed below, so even the refused call gets a full
    // array.
    std::vector<float> weights(65, 0.5f);
    EXPECT_EQ(m_Builder->Weights(weights.data(), 65), E_INVALIDARG);
    EXPECT_EQ(m_Builder->SetWeightsPerVertex(65), E_INVALIDARG);
    ASSERT_EQ(m_Builder->SetWeightsPerVertex(2), S_OK);
    ASSERT_EQ(m_Builder->Weights(weights.data(), 2), S_OK);
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    ASSERT_EQ(m_Builder->Build(), 1u);
    const auto* set = static_cast<const XWeightSet*>(m_Builder->GetMesh(0, nullptr)->m_WeightSet);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_WeightCount, 2);
    // The weights are set once before the polygon and apply to each of its corners: 3 corners * 2
    // weights = 6 values, the last at index 5.
    EXPECT_EQ(set->m_Weight.GetCount(), 6u);
    EXPECT_FLOAT_EQ(set->m_Weight[5], 0.5f);
}

struct AttributeCase
{
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* Name;
    std::vector<uint32_t> Bits;
    bool Normals, Colours;
    const char* TexCoordClass; // null: no texture coordinates
};

class MeshBuilderAttributes : public MeshBuilderTest, public testing::WithParamInterface<AttributeCase>
{
};

TEST_P(MeshBuilderAttributes, SetsFollowTheEnabledAttributes)
{
    for (uint32_t bit : GetParam().Bits) {
        EXPECT_EQ(m_Builder->EnableAttribute(bit), S_OK);
    }
    // Normals and both texture coordinate sets are sent in every case, enabled or not, so what
    // appears in the mesh depends on the enabled bits alone.
    EXPECT_EQ(m_Builder->Normal(0, 0, 1), S_OK);
    EXPECT_EQ(m_Builder->TexCoord(0.25f, 0.75f, 0), S_OK);
    EXPECT_EQ(m_Builder->TexCoord(0.5f, 0.5f, 1), S_OK);
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    ASSERT_EQ(m_Builder->Build(), 1u);
    XIndexedGeoSet* mesh = m_Builder->GetMesh(0, nullptr);
    EXPECT_EQ(mesh->m_NormalSet != nullptr, GetParam().Normals);
    EXPECT_EQ(mesh->m_ColorSet != nullptr, GetParam().Colours);
    if (GetParam().TexCoordClass == nullptr) {
        EXPECT_EQ(mesh->m_TexCoordSet, nullptr);
    } else {
        ASSERT_NE(mesh->m_TexCoordSet, nullptr);
        EXPECT_STREQ(mesh->m_TexCoordSet->GetClass()->GetName(), GetParam().TexCoordClass);
    }
    EXPECT_EQ(mesh->m_WeightSet, nullptr);
    EXPECT_EQ(mesh->CheckCounts(), S_OK);
}

// One texture set gives the plain class and two give the multi-texture class. The second set
// without the first gives none at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshBuilderAttributes,
    testing::Values(
        AttributeCase{"PositionsOnly", {}, false, false, nullptr},
        AttributeCase{"PositionsAndColours", {kMeshBuildColours}, false, true, nullptr},
        AttributeCase{
            "NormalsAndOneTextureSet", {kMeshBuildNormals, kMeshBuildTexCoords0}, true, false, "XTexCoord2fSet"},
        AttributeCase{
            "TwoTextureSets", {kMeshBuildTexCoords0, kMeshBuildTexCoords1}, false, false, "XMultiTexCoordSet"},
        AttributeCase{"SecondSetAloneIsNone", {kMeshBuildTexCoords1}, false, false, nullptr}),
    [](const testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.Name); });

TEST_F(MeshBuilderTest, VertexStreamMakesATriangleOfEveryThreeVertices)
{
    // The stream is another interface of the same builder, so the vertices it emits turn up in the
    // builder's own polygon count and meshes.
    XMeshVertexStream* stream = nullptr;
    ASSERT_EQ(m_Builder->QueryInterface(XMeshVertexStream::kIid, reinterpret_cast<void**>(&stream)), S_OK);
    stream->Release(); // the fixture holds the builder
    EXPECT_EQ(stream->ResetStream(1), E_FAIL);
    ASSERT_EQ(stream->ResetStream(0), S_OK);
    const float unknown[4] = {};
    EXPECT_EQ(stream->SetAttribute(9, unknown), E_INVALIDARG);
    for (int i = 0; i < 6; ++i) {
        // The points (0,0), (1,1), (2,4), (3,9) and so on lie on a parabola: no two coincide, so
        // nothing welds, and no three are in line, so neither triangle is flat.
        const float position[3] = {float(i), float(i * i), 0};
        EXPECT_EQ(stream->SetAttribute(kMeshVertexPosition, position), S_OK);
        EXPECT_EQ(stream->EmitVertex(), S_OK);
    }
    EXPECT_EQ(m_Builder->GetPolygonCount(), 2u);
    ASSERT_EQ(m_Builder->Build(), 1u);
    EXPECT_EQ(m_Builder->GetMesh(0, nullptr)->m_PrimitiveCount, 2u);
    EXPECT_EQ(Indices(0), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MeshBuilderTest, MeshesBeyondSixteenBitIndicesAreSplit)
{
    const uint32_t triangles = 30000; // 90000 distinct corners
    // Each triangle has an x of its own, so no corners weld. A 16-bit index reaches 65536
    // vertices, so 90000 corners need two meshes.
    for (uint32_t t = 0; t < triangles; ++t)
        Polygon({{float(t), 0, 0}, {float(t), 1, 0}, {float(t), 0, 1}});
    ASSERT_EQ(m_Builder->Build(), 2u);
    uint32_t total = 0;
    for (uint32_t m = 0; m < 2; ++m) {
        XIndexedGeoSet* mesh = m_Builder->GetMesh(m, nullptr);
        EXPECT_LE(VertexCount(m), 65536u);
        EXPECT_EQ(mesh->CheckCounts(), S_OK);
        total += mesh->m_PrimitiveCount;
    }
    // The sum shows that no triangle was lost or doubled where the meshes were split.
    EXPECT_EQ(total, triangles);
}

TEST_F(MeshBuilderTest, NothingIsBuiltOutsideModeOne)
{
    EXPECT_EQ(m_Builder->SetMode(0), S_OK);
    Polygon({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(m_Builder->Build(), 0u);
    EXPECT_EQ(m_Builder->SetMode(1), S_OK);
    Polygon({{0, 0, 0}, {1, 0, 0}}); // too few corners: dropped
    // The triangle sent in mode 0 was kept and is built now: the mode holds back Build, not the
    // collecting of polygons.
    EXPECT_EQ(m_Builder->Build(), 1u);
    EXPECT_EQ(m_Builder->GetMesh(0, nullptr)->m_PrimitiveCount, 1u);
}

} // namespace
