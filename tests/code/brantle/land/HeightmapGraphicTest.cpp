// The heightmap terrain's drawing over a graphical resource manager without a display: the
// scene of the "Heightmap" resource, the index sets of an empty grid and of a lone raised sample,
// the fade and blend alphas of per-sample heights, the default lighting colours, and blend
// values stored for samples without a vertex.
#include "tests/code/brantle/land/ExplosionTestSupport.h"

#include "code/brantle/land/HeightmapGraphicEntity.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/graph/XShape.h"

#include <cstring>
#include <vector>

namespace {

constexpr int32_t HeightmapGraphicW = kHeightmapColumns;
constexpr SectionId kSection = 46;

class HeightmapGraphic : public ExplosionFixture
{
protected:
    HeightmapGraphic()
    {
        XGraphicalResourceManager* grm = ZefGetGraphicalResourceManager();
        const ZefCustomResourceRow row = HeightmapResourceRow(kSection);
        // Once per program: the manager outlives the tests.
        static const bool registered = ZefSucceeded(grm->RegisterCustomResources(&row, 1));
        EXPECT_TRUE(registered);
        m_Map = AddHeightmap();
        m_Drawing = static_cast<HeightmapGraphicEntity*>(GetHeightmapPresentation());
    }
    std::vector<uint16_t> Indices(int layer) const
    {
        const auto* set = static_cast<const XIndexSet*>(m_Drawing->GetStrips(layer)->m_IndexSet);
        return std::vector<uint16_t>(set->m_Index.GetData(), set->m_Index.GetData() + set->m_Index.GetCount());
    }
    ZefColor4ub Colour(int layer, uint32_t i, uint32_t j) const
    {
        return m_Drawing->GetColours(layer)->m_Color[m_Drawing->GetVertex(i, j)];
    }

    HeightmapLogicEntity* m_Map = nullptr;
    HeightmapGraphicEntity* m_Drawing = nullptr;
};

TEST_F(HeightmapGraphic, TheSceneHoldsBothLayersAndAnEmptyGridDrawsOneDegenerateTriangle)
{
    ASSERT_NE(m_Drawing, nullptr);
    ASSERT_NE(m_Drawing->GetDrawable(), nullptr);
    ASSERT_NE(m_Drawing->GetShape(0), nullptr);
    ASSERT_NE(m_Drawing->GetShape(1), nullptr);
    EXPECT_EQ(m_Drawing->GetShape(0)->m_Name, XString("HeightMapShapeA"));
    EXPECT_EQ(m_Drawing->GetShape(1)->m_Name, XString("HeightMapShapeB"));
    m_Map->ClearHeights();
    for (int layer = 0; layer < 2; ++layer) {
        EXPECT_EQ(Indices(layer), (std::vector<uint16_t>{0, 0, 0})) << layer;
        EXPECT_EQ(m_Drawing->GetStrips(layer)->m_PrimitiveCount, 1u);
    }
    EXPECT_EQ(m_Drawing->GetPositions()->m_Coord.GetCount(), 1u);
    EXPECT_EQ(m_Drawing->GetVertex(50, 50), kNoHeightmapVertex);
}

TEST_F(HeightmapGraphic, ALoneRaisedSampleIsAPyramidFadedAndBlendedPerSample)
{
    std::vector<float> heights(kHeightmapSamples, 0.0f);
    std::vector<uint8_t> blend(kHeightmapSamples, 0);
    heights[50 + 50 * HeightmapGraphicW] = 0.5f;
    blend[50 + 50 * HeightmapGraphicW] = 200;
    m_Map->ImportHeights(heights.data(), blend.data());
    EXPECT_EQ(m_Drawing->GetPositions()->m_Coord.GetCount(), 9u);
    const XVector3 top = m_Drawing->GetPositions()->m_Coord[m_Drawing->GetVertex(50, 50)];
    EXPECT_EQ(top, (XVector3{50.0f / 99.0f, 0.5f, 50.0f / 99.0f}));
    // Eight triangles in the base layer; the second layer's triangles each touch the blended top.
    EXPECT_GE(Indices(0).size(), 10u);
    const uint32_t total = uint32_t(Indices(0).size() + Indices(1).size());
    // The editor's count from the same heights, which stay as they were.
    EXPECT_EQ(m_Drawing->CountMeshIndices(heights.data(), blend.data(), kHeightmapMinimum.y, kHeightmapExtent.y),
              total);
    EXPECT_EQ(heights[49 + 49 * HeightmapGraphicW], 0.0f);
    // The top at y = 22 is opaque, its second layer 200 / 256 of that; the skirt 0.0096 above
    // the floor is transparent.
    EXPECT_EQ(Colour(0, 50, 50).a, 255);
    EXPECT_EQ(Colour(1, 50, 50).a, (200 * 255) >> 8);
    EXPECT_EQ(Colour(0, 49, 49).a, 0);
    EXPECT_EQ(Colour(0, 50, 50).r, 0);
    // Colours from tint and shade without a land material.
    m_Drawing->SetCellColour(50, 50, 128, 255);
    for (int layer = 0; layer < 2; ++layer) {
        const ZefColor4ub c = Colour(layer, 50, 50);
        EXPECT_EQ(c.r, 253 - 128);
        EXPECT_EQ(c.g, 246 - 128);
        EXPECT_EQ(c.b, 219 - 128);
    }
    EXPECT_EQ(Colour(1, 50, 50).a, (200 * 255) >> 8);
    // A blend change recomputes the second layer's alpha from the first's.
    m_Drawing->SetCellBlend(50, 50, 100);
    EXPECT_EQ(Colour(1, 50, 50).a, (100 * 255) >> 8);
    // Lowered to y = -20 by a height update: both alphas fade.
    m_Drawing->SetCellHeight(50, 50, 6.0f / 96.0f, -20.0f);
    EXPECT_EQ(Colour(0, 50, 50).a, 55);
    EXPECT_EQ(Colour(1, 50, 50).a, (100 * 55) >> 8);
}

TEST_F(HeightmapGraphic, ASampleWithoutAVertexKeepsItsBlendValueAndNoColourChanges)
{
    std::vector<float> heights(kHeightmapSamples, 0.0f);
    heights[50 + 50 * HeightmapGraphicW] = 0.5f;
    m_Map->ImportHeights(heights.data(), nullptr);
    const std::vector<ZefColor4ub> before(m_Drawing->GetColours(1)->m_Color.GetData(),
                                          m_Drawing->GetColours(1)->m_Color.GetData() + 9);
    m_Drawing->SetCellBlend(10, 10, 77);
    m_Drawing->SetCellHeight(10, 10, 0.5f, 22.0f);
    m_Drawing->SetCellColour(10, 10, 0, 0);
    EXPECT_EQ(m_Drawing->GetBlend(10, 10), 77);
    const ZefColor4ub* after = m_Drawing->GetColours(1)->m_Color.GetData();
    for (size_t v = 0; v < before.size(); ++v)
        EXPECT_EQ(std::memcmp(&before[v], &after[v], sizeof(ZefColor4ub)), 0) << v;
    // Out of the grid: nothing.
    m_Drawing->SetCellBlend(100, 0, 5);
    EXPECT_EQ(m_Drawing->GetBlend(100, 0), 0);
}

} // namespace
