/*
 * Turns a grid of normalised heights into numbered vertices and one index strip for each of two
 * layers. Nothing is kept between calls: the caller owns the heights and the build that receives
 * the result. ApplyHeightmapSkirt has to run on the heights before BuildHeightmapMesh, because a
 * sample of height 0 gets no vertex and the triangles touching it are left out. The build walks
 * the cells row by row and passes accepted triangles to AppendTriangleToStrip, whose output
 * depends on how the strip ends so far.
 */
#include "code/brantle/land/HeightmapMesh.h"

#include <algorithm>
#include <cmath>

void ApplyHeightmapSkirt(float* heights)
{
    for (int32_t j = 1; j < kHeightmapRows - 1; ++j)
        for (int32_t i = 1; i < kHeightmapColumns - 1; ++i) {
            // The comparison is strict, so a sample just given the skirt height is no source
            // itself and the skirt stays one sample wide, although the grid changes in place.
            if (!(heights[i + j * kHeightmapColumns] > kHeightmapSkirtHeight))
                continue;
            for (int32_t dj = -1; dj <= 1; ++dj)
                for (int32_t di = -1; di <= 1; ++di) {
                    float& neighbour = heights[i + di + (j + dj) * kHeightmapColumns];
                    if (neighbour == 0.0f)
                        neighbour = kHeightmapSkirtHeight;
                }
        }
}

uint8_t HeightmapFadeAlpha(float worldY)
{
    const float alpha = std::trunc((worldY + 25.5f) * 10.0f);
    // NaN counts as transparent.
    if (!(alpha > 0.0f))
        return 0;
    return alpha >= 255.0f ? 255 : uint8_t(alpha);
}

void HeightmapOccupiedArea::Widen(const float* heights)
{
    for (int32_t j = 0; j < kHeightmapRows; ++j)
        for (int32_t i = 0; i < kHeightmapColumns; ++i)
            if (heights[i + j * kHeightmapColumns] > 0.0f) {
                FirstColumn = std::min(FirstColumn, float(i));
                FirstRow = std::min(FirstRow, float(j));
                LastColumn = std::max(LastColumn, float(i));
                LastRow = std::max(LastRow, float(j));
            }
    // Still unset means no sample above 0 was found. Later builds then widen from 0, so the first
    // column and row stay 0.
    if (FirstColumn == 10000.0f && FirstRow == 10000.0f && LastColumn == -10000.0f && LastRow == -10000.0f)
        FirstColumn = FirstRow = LastColumn = LastRow = 0.0f;
}

HeightmapMeshBuild::HeightmapMeshBuild()
{
    VertexMap.Allocate(kHeightmapSamples, "HeightmapMeshBuild::VertexMap");
    Strips[0].Allocate(kHeightmapStripRoom, "HeightmapMeshBuild::Strips");
    Strips[1].Allocate(kHeightmapStripRoom, "HeightmapMeshBuild::Strips");
}

void AppendTriangleToStrip(uint16_t a, uint16_t b, uint16_t c, CheckedArray<uint16_t>& strip, uint32_t& count,
                           bool parity)
{
    const auto push = [&](uint16_t index) { strip[int32_t(count++)] = index; };
    if (count == 0) {
        if (!parity)
            push(a);
        push(a);
        push(b);
        push(c);
        return;
    }
    const uint16_t last = strip[int32_t(count) - 1];
    // The strip already ends in the edge a, b, so one index completes the triangle: a full first
    // cell gives 0, 100, 1 and then only 101.
    if (count >= 2 && strip[int32_t(count) - 2] == a && last == b) {
        push(c);
        return;
    }
    if (last != a) {
        push(last);
        push(a);
    }
    push(a);
    if (!parity)
        push(a);
    push(b);
    push(c);
}

void BuildHeightmapMesh(const float* heights, const uint8_t* blend, float floorY, float extent, HeightmapMeshBuild* out)
{
    CheckedArray<uint16_t>& map = out->VertexMap;
    map.Fill(kNoHeightmapVertex);
    uint32_t vertices = 0;
    for (int32_t k = 0; k < kHeightmapSamples; ++k)
        if (heights[k] > 0.0f)
            map[k] = uint16_t(vertices++);
    out->VertexCount = std::max<uint32_t>(vertices, 1);
    out->StripLength[0] = out->StripLength[1] = 0;
    out->Dropped = 0;

    // True while the layer is empty or its last triangle was the second of a cell. First triangles
    // start at even strip positions and second ones at odd; two of the same kind in a row need the
    // extra index to keep that.
    bool parity[2] = {true, true};
    const auto take = [&](int layer, int32_t s0, int32_t s1, int32_t s2, bool first) {
        uint32_t& length = out->StripLength[layer];
        // A join adds at most six indices; the strip's length must stay a 16-bit count.
        if (length + 6 > kHeightmapStripLimit) {
            // The length stays as it is, so all later triangles of this layer are dropped too,
            // while the other layer goes on.
            ++out->Dropped;
            return;
        }
        AppendTriangleToStrip(map[s0], map[s1], map[s2], out->Strips[layer], length,
                              first ? parity[layer] : !parity[layer]);
        parity[layer] = !first;
    };
    const auto consider = [&](int32_t s0, int32_t s1, int32_t s2, bool first) {
        if (map[s0] == kNoHeightmapVertex || map[s1] == kNoHeightmapVertex || map[s2] == kNoHeightmapVertex)
            return;
        const uint32_t blendSum = uint32_t(blend[s0]) + blend[s1] + blend[s2];
        const uint32_t alphaSum = uint32_t(HeightmapFadeAlpha(floorY + extent * heights[s0])) +
                                  HeightmapFadeAlpha(floorY + extent * heights[s1]) +
                                  HeightmapFadeAlpha(floorY + extent * heights[s2]);
        // 765 is 3 x 255. Blend values 255, 255, 254 sum to 764, so both layers take the triangle.
        if (!(blendSum == 765 && alphaSum == 765))
            take(0, s0, s1, s2, first);
        if (blendSum != 0)
            take(1, s0, s1, s2, first);
    };
    for (int32_t j = 0; j < kHeightmapRows - 1; ++j)
        for (int32_t i = 0; i < kHeightmapColumns - 1; ++i) {
            const int32_t k = i + j * kHeightmapColumns;
            consider(k, k + kHeightmapColumns, k + 1, true);
            consider(k + kHeightmapColumns, k + 1, k + kHeightmapColumns + 1, false);
        }
}
