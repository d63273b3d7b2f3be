#pragma once
// The shape of the heightmap terrain's mesh, shared by its logic and its drawing: the grid of
// 100 x 100 samples (sample (i, j) at index i + 100 j), the thin skirt that keeps raised land
// from ending in a hole, the occupied area, the fade toward the bottom of the terrain box, and the
// numbering and triangle strips of the two layers (the base texture, and the second texture
// blended over it per sample). Nothing here draws: HeightmapGraphicEntity puts the result into
// its scene, and the logic uses the skirt and the occupied area so that the match comes out the
// same with or without a display.
#include "code/brantle/data/shared/CheckedArray.h"

#include <cstdint>

constexpr int32_t kHeightmapColumns = 100;
constexpr int32_t kHeightmapRows = 100;
constexpr int32_t kHeightmapSamples = kHeightmapColumns * kHeightmapRows;
// A sample without a vertex in the vertex map.
constexpr uint16_t kNoHeightmapVertex = 0xFFFF;
// The height the skirt gives the empty neighbours of raised land.
constexpr float kHeightmapSkirtHeight = 0.0001f;
// Room for the strips of a layer: at most six indices per triangle, two triangles per cell.
constexpr int32_t kHeightmapStripRoom = 6 * 2 * (kHeightmapColumns - 1) * (kHeightmapRows - 1);
// A strip's length is a 16-bit count: triangles past it are left out of the layer.
constexpr uint32_t kHeightmapStripLimit = 0xFFFF;

// Every interior sample higher than the skirt gives each of its eight neighbours of height
// exactly 0 the skirt height. Doing it twice changes nothing more.
void ApplyHeightmapSkirt(float* heights);

// Opacity of the terrain at a world height: clamp(trunc((y + 25.5) x 10), 0, 255), so it is
// transparent at and below y = -25.5 and opaque from y = 0.
uint8_t HeightmapFadeAlpha(float worldY);

// The columns and rows of the samples that have a vertex, widened by every mesh build and never
// narrowed; a build that finds it still unset makes it (0, 0, 0, 0).
struct HeightmapOccupiedArea
{
    float FirstColumn = 10000.0f;
    float FirstRow = 10000.0f;
    float LastColumn = -10000.0f;
    float LastRow = -10000.0f;

    void Widen(const float* heights);
};

// The vertex numbering and the two layers' strips of one build.
struct HeightmapMeshBuild
{
    HeightmapMeshBuild();

    // Per sample its vertex number, kNoHeightmapVertex without one.
    CheckedArray<uint16_t> VertexMap;
    // At least 1.
    uint32_t VertexCount = 1;
    // Layer 0 the base texture, layer 1 the second one: one triangle strip each.
    CheckedArray<uint16_t> Strips[2];
    uint32_t StripLength[2] = {0, 0};
    // Triangles left out because a strip was full.
    uint32_t Dropped = 0;
};

// Numbers the samples higher than 0 in sample order and joins the triangles of every cell
// (T1 = (k, k + 100, k + 1), then T2 = (k + 100, k + 1, k + 101)) whose three samples have
// vertices into the layers' strips: the base layer takes a triangle unless all three samples are
// fully blended and opaque, the second layer takes it when any of them is blended. Heights are
// normalised (world y = floorY + extent h); blend values 0 to 255.
void BuildHeightmapMesh(const float* heights, const uint8_t* blend, float floorY, float extent,
                        HeightmapMeshBuild* out);

// Continues a triangle strip of count indices with the triangle (a, b, c), with degenerate joins
// where it does not follow on; the parity flag at 0 adds the index that keeps the winding.
void AppendTriangleToStrip(uint16_t a, uint16_t b, uint16_t c, CheckedArray<uint16_t>& strip, uint32_t& count,
                           bool parity);
