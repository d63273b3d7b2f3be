// The heightmap terrain's mesh: the skirt, the fade toward the box's bottom, the vertex
// numbering and the triangles each layer's strip draws (all-zero grid, a lone raised sample,
// opaque and blended triangles), and the drawing's per-sample updates.
#include "code/brantle/land/HeightmapMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <vector>

namespace {

// Also the row stride: sample (i, j) sits at index i + j * W in the heights, the blend values and
// the vertex map.
constexpr int32_t W = kHeightmapColumns;

using Triangle = std::array<uint16_t, 3>;

// The triangles a strip draws, each as its sorted vertex numbers (degenerate joins left out).
std::set<Triangle> StripTriangles(const HeightmapMeshBuild& mesh, int layer)
{
    std::set<Triangle> triangles;
    const uint32_t length = mesh.StripLength[layer];
    // Written as n + 2 < length because length is unsigned: length - 2 would wrap for an empty
    // strip, while this form runs no step for lengths 0 to 2.
    for (uint32_t n = 0; n + 2 < length; ++n) {
        Triangle t = {mesh.Strips[layer][int32_t(n)], mesh.Strips[layer][int32_t(n + 1)],
                      mesh.Strips[layer][int32_t(n + 2)]};
        if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        // Sorting makes a triangle compare equal whichever corner the strip starts from. It also
        // discards the winding, so these tests don't check which way a triangle faces, and the set
        // hides a triangle drawn twice.
        std::sort(t.begin(), t.end());
        triangles.insert(t);
    }
    return triangles;
}

// The cells' triangles as the grid defines them, in vertex numbers.
std::set<Triangle> CellTriangles(const HeightmapMeshBuild& mesh, int32_t i, int32_t j)
{
    const int32_t k = i + j * W;
    std::set<Triangle> out;
    // Both triangles share the diagonal from (i + 1, j) to (i, j + 1). Splitting the cell along
    // the other diagonal would give different vertex sets and fail the comparisons. i and j must
    // stay below W - 1, or k + 1 and k + W leave the row or the grid.
    for (Triangle t : {Triangle{mesh.VertexMap[k], mesh.VertexMap[k + W], mesh.VertexMap[k + 1]},
                       Triangle{mesh.VertexMap[k + W], mesh.VertexMap[k + 1], mesh.VertexMap[k + W + 1]}}) {
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    return out;
}

TEST(HeightmapMesh, AnEmptyGridHasOneVertexAndNoTriangles)
{
    std::vector<float> heights(kHeightmapSamples, 0.0f);
    const std::vector<uint8_t> blend(kHeightmapSamples, 0);
    ApplyHeightmapSkirt(heights.data());
    HeightmapMeshBuild mesh;
    BuildHeightmapMesh(heights.data(), blend.data(), -26.0f, 96.0f, &mesh);
    // The count stays at 1 even though sample 0 maps to no vertex, so a count of 1 doesn't mean
    // that a sample is in use.
    EXPECT_EQ(mesh.VertexCount, 1u);
    EXPECT_EQ(mesh.StripLength[0], 0u);
    EXPECT_EQ(mesh.StripLength[1], 0u);
    EXPECT_EQ(mesh.VertexMap[0], kNoHeightmapVertex);
    HeightmapOccupiedArea area;
    area.Widen(heights.data());
    EXPECT_EQ(area.FirstColumn, 0.0f);
    EXPECT_EQ(area.LastRow, 0.0f);
}

TEST(HeightmapMesh, ALoneRaisedSampleBecomesAPyramidOfEightTriangles)
{
    std::vector<float> heights(kHeightmapSamples, 0.0f);
    heights[50 + 50 * W] = 0.5f;
    const std::vector<uint8_t> blend(kHeightmapSamples, 0);
    // The skirt brings in the eight neighbours of the raised sample, giving 3 x 3 = 9 vertices.
    // They span the four cells (49, 49) to (50, 50), with two triangles each.
    ApplyHeightmapSkirt(heights.data());
    // A second pass changes nothing more.
    std::vector<float> again = heights;
    ApplyHeightmapSkirt(again.data());
    EXPECT_EQ(again, heights);
    HeightmapMeshBuild mesh;
    BuildHeightmapMesh(heights.data(), blend.data(), -26.0f, 96.0f, &mesh);
    EXPECT_EQ(mesh.VertexCount, 9u);
    // Row-major numbering: (49, 49) is 0, (50, 50) is 4.
    EXPECT_EQ(mesh.VertexMap[49 + 49 * W], 0);
    EXPECT_EQ(mesh.VertexMap[50 + 50 * W], 4);
    std::set<Triangle> expected;
    for (int32_t j : {49, 50})
        for (int32_t i : {49, 50})
            for (const Triangle& t : CellTriangles(mesh, i, j))
                expected.insert(t);
    EXPECT_EQ(StripTriangles(mesh, 0), expected);
    EXPECT_EQ(expected.size(), 8u);
    EXPECT_TRUE(StripTriangles(mesh, 1).empty());
    EXPECT_EQ(mesh.StripLength[1], 0u);
    HeightmapOccupiedArea area;
    area.Widen(heights.data());
    // The area includes the skirt, so it runs from 49 to 51 and not just over the raised sample
    // 50.
    EXPECT_EQ(area.FirstColumn, 49.0f);
    EXPECT_EQ(area.LastRow, 51.0f);
}

TEST(HeightmapMesh, OpaqueBlendedTrianglesLeaveTheBaseLayer)
{
    struct Case
    {
        const char* What;
        uint8_t Blend;
        float Height; // world y = -26 + 96 h
        bool Base, Second;
    };
    // Height 0.5 lies at y = -26 + 48 = 22, where the fade is 255. Height 0.01 lies at y = -25.04,
    // where the terrain is still translucent, so the base must stay beneath even a full blend.
    for (const Case& c :
         {Case{"no blend", 0, 0.5f, true, false}, Case{"full blend, opaque", 255, 0.5f, false, true},
          Case{"full blend, fading", 255, 0.01f, true, true}, Case{"some blend", 128, 0.5f, true, true}}) {
        SCOPED_TRACE(c.What);
        std::vector<float> heights(kHeightmapSamples, 0.0f);
        // Four raised corners form exactly one cell. The skirt is not applied here, as it would
        // add neighbouring cells to the strips and break the exact comparison below.
        for (int32_t j = 10; j <= 11; ++j)
            for (int32_t i = 10; i <= 11; ++i)
                heights[size_t(i + j * W)] = c.Height;
        const std::vector<uint8_t> blend(kHeightmapSamples, c.Blend);
        HeightmapMeshBuild mesh;
        BuildHeightmapMesh(heights.data(), blend.data(), -26.0f, 96.0f, &mesh);
        const std::set<Triangle> cell = CellTriangles(mesh, 10, 10);
        EXPECT_EQ(StripTriangles(mesh, 0), c.Base ? cell : std::set<Triangle>{});
        EXPECT_EQ(StripTriangles(mesh, 1), c.Second ? cell : std::set<Triangle>{});
    }
}

TEST(HeightmapMesh, TheTerrainFadesOutTowardTheBoxBottom)
{
    struct Case
    {
        float Y;
        uint8_t Alpha;
    };
    // The expected values follow (y + 25.5) * 10, held to 0 to 255: y = -20 gives 55 and y = -1
    // gives 245. At -25.45 the result is still under one step, so 0, and NaN must also give 0.
    for (const Case& c : {Case{-26.0f, 0}, Case{-25.5f, 0}, Case{-25.45f, 0}, Case{-20.0f, 55}, Case{-1.0f, 245},
                          Case{0.0f, 255}, Case{70.0f, 255}, Case{NAN, 0}})
        EXPECT_EQ(HeightmapFadeAlpha(c.Y), c.Alpha) << c.Y;
}

TEST(HeightmapMesh, AWholeGridJoinsEveryTriangleIntoOneStrip)
{
    // Every sample raised, every third one fully blended: the base layer takes every triangle.
    const std::vector<float> heights(kHeightmapSamples, 0.5f);
    std::vector<uint8_t> blend(kHeightmapSamples);
    // Each triangle holds two samples that are neighbours in a row, and their indices can't both
    // be multiples of 3. So no triangle is fully blended, and none may leave the base layer.
    for (int32_t k = 0; k < kHeightmapSamples; ++k)
        blend[size_t(k)] = uint8_t(k % 3 == 0 ? 255 : 0);
    HeightmapMeshBuild mesh;
    BuildHeightmapMesh(heights.data(), blend.data(), -26.0f, 96.0f, &mesh);
    EXPECT_EQ(mesh.VertexCount, uint32_t(kHeightmapSamples));
    EXPECT_EQ(mesh.Dropped, 0u);
    // Two triangles for each of the (W - 1) * (W - 1) cells. A strip cut short at its limit would
    // lose some and miss this count.
    EXPECT_EQ(StripTriangles(mesh, 0).size(), size_t(2 * (W - 1) * (W - 1)));
    EXPECT_LE(mesh.StripLength[0], kHeightmapStripLimit);
    EXPECT_FALSE(StripTriangles(mesh, 1).empty());
}

} // namespace
