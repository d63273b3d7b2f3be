#include "code/brantle/graphics/LandChunkSurface.h"

#include "code/brantle/land/LandChunk.h"
#include "code/brantle/land/LandFrame.h"
#include "code/brantle/land/LandTypes.h"
#include "code/brantle/land/RunLengthCursor.h"
#include "code/brantle/land/VoxelColumnGrid.h"

#include <algorithm>
#include <cmath>

namespace {

enum SurfaceFaceKind
{
    kSurfaceFloor,
    kSurfaceRoof,
    kSurfaceWall
};

struct SurfaceFace
{
    int Dx, Dy, Dz; // towards the neighbour across the face
    SurfaceFaceKind Kind;
    int8_t Corner[4][3]; // counter-clockwise seen from outside
};

// (c1 - c0) x (c2 - c0) points out of the voxel for every face.
constexpr SurfaceFace kSurfaceFaces[6] = {
    {0, 1, 0, kSurfaceFloor, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
    {0, -1, 0, kSurfaceRoof, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {1, 0, 0, kSurfaceWall, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
    {-1, 0, 0, kSurfaceWall, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
    {0, 0, 1, kSurfaceWall, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {0, 0, -1, kSurfaceWall, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
};

float SurfaceDot(const XVector3& a, const XVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The frame-space point of lattice point (x, y, z): the edge offsets of its level spread across
// the frame, less the centre offset.
XVector3 SurfaceFramePoint(const LandFrame& f, float x, float y, float z)
{
    XVector3 p = {x - f.m_CentreOffset.x, y - f.m_CentreOffset.y, z - f.m_CentreOffset.z};
    const uint32_t levels = f.m_EdgeOffset1.GetCount();
    if (levels == 0 || levels != f.m_EdgeOffset2.GetCount())
        return p;
    const uint32_t v = std::min(uint32_t(y), levels - 1);
    const ZnVector2f& e1 = f.m_EdgeOffset1[v];
    const ZnVector2f& e2 = f.m_EdgeOffset2[v];
    p.x += e1.x + x * (e2.x - e1.x) / float(f.m_XSize);
    p.z += e1.y + z * (e2.y - e1.y) / float(f.m_ZSize);
    return p;
}

// The frame's heightmap at lattice column (x, z): one float per column, HeightMapXSize a row;
// 0 past its end.
float SurfaceHeight(const LandFrame& f, uint32_t x, uint32_t z)
{
    const uint32_t index = x + uint32_t(f.m_HeightMapXSize) * z;
    return index < f.m_HeightMap.GetCount() ? f.m_HeightMap[index] : 0.0f;
}

} // namespace

void AppendLandStripTriangle(LandStrip& strip, uint16_t a, uint16_t b, uint16_t c, uint8_t p)
{
    std::vector<uint16_t>& s = strip.Indices;
    const bool match = p == strip.Parity;
    const size_t n = s.size();
    if (n == 0) {
        if (!match)
            s.push_back(a);
        s.insert(s.end(), {a, b, c});
    } else if (n >= 2 && s[n - 2] == a && s[n - 1] == b) {
        s.push_back(c);
    } else if (s[n - 1] == a) {
        s.push_back(a);
        if (!match)
            s.push_back(a);
        s.insert(s.end(), {b, c});
    } else {
        s.insert(s.end(), {s[n - 1], a, a});
        if (!match)
            s.push_back(a);
        s.insert(s.end(), {b, c});
    }
    strip.Parity = uint8_t(1 - p);
}

void LandChunkSurface::Clear(uint32_t strips)
{
    Positions.clear();
    TexCoords.clear();
    Normals.clear();
    Strips.resize(std::max(strips, 1u));
    for (LandStrip& strip : Strips) {
        strip.Indices.clear();
        strip.Parity = 0;
    }
    DroppedFaces = 0;
}

uint32_t LandChunkSurface::GetIndexCount() const
{
    uint32_t total = 0;
    for (const LandStrip& strip : Strips)
        total += uint32_t(strip.Indices.size());
    return total;
}

bool BuildLandChunkSurface(const LandFrame& f, const LandChunk& chunk, const XMatrix43& toWorld,
                           const LandSurfaceTables& tables, LandChunkSurface* out)
{
    out->Clear(tables.ShaderCount);
    const VoxelColumnGrid grid(f.m_BitArray);
    if (!grid.IsValid() || grid.GetWidth() != f.m_XSize || grid.GetDepth() != f.m_ZSize || f.m_YSize > kMaxFrameSize)
        return false;
    const uint32_t x0 = chunk.m_BaseX, y0 = chunk.m_BaseY, z0 = chunk.m_BaseZ;
    const uint32_t x1 = std::min<uint32_t>(x0 + kChunkSize, f.m_XSize);
    const uint32_t y1 = std::min<uint32_t>(y0 + kChunkSize, f.m_YSize);
    const uint32_t z1 = std::min<uint32_t>(z0 + kChunkSize, f.m_ZSize);
    auto solid = [&](int x, int y, int z) {
        return x >= 0 && y >= 0 && z >= 0 && grid.Test(uint32_t(x), uint32_t(y), uint32_t(z));
    };
    RunLengthCursor materials(f.m_RLEVoxelData.GetData(), f.m_RLEVoxelData.GetCount());
    // The cursor walks forward only: y outermost, then z, then x, as the runs are laid out.
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t z = z0; z < z1; ++z)
            for (uint32_t x = x0; x < x1; ++x) {
                if (!solid(int(x), int(y), int(z)))
                    continue;
                const uint8_t material =
                    f.m_RLEVoxelData.GetCount() > 0 ? uint8_t(materials.Advance(RunPosition(x, y, z))) : 0;
                for (const SurfaceFace& face : kSurfaceFaces) {
                    if (solid(int(x) + face.Dx, int(y) + face.Dy, int(z) + face.Dz))
                        continue;
                    if (out->Positions.size() + 4 > kLandChunkVertexLimit) {
                        ++out->DroppedFaces;
                        continue;
                    }
                    const uint8_t* table = face.Kind == kSurfaceFloor  ? tables.Floor
                                           : face.Kind == kSurfaceRoof ? tables.Roof
                                                                       : tables.Wall;
                    uint32_t shader = tables.ShaderCount > 0 ? table[material] : 0;
                    if (shader >= out->Strips.size())
                        shader = 0;
                    const bool flat = face.Kind != kSurfaceWall;
                    const XVector3& uAxis = flat ? f.m_FloorTexXVec : f.m_WallTexXVec;
                    const XVector3& vAxis = flat ? f.m_FloorTexYVec : f.m_WallTexYVec;
                    const ZnVector2f& offset = flat ? f.m_FloorTexOffset : f.m_WallTexOffset;
                    const uint16_t first = uint16_t(out->Positions.size());
                    for (const auto& corner : face.Corner) {
                        const XVector3 lattice = {float(x + uint32_t(corner[0])), float(y + uint32_t(corner[1])),
                                                  float(z + uint32_t(corner[2]))};
                        const float height = SurfaceHeight(f, x + uint32_t(corner[0]), z + uint32_t(corner[2]));
                        XVector3 world;
                        world.TransformPoint(SurfaceFramePoint(f, lattice.x, lattice.y + height, lattice.z), toWorld);
                        // World heights are kept to eighths (within the range a whole number holds).
                        if (std::fabs(world.y) < 1.0e8f)
                            world.y = float(int32_t(world.y * 16.0f) & ~1) / 16.0f;
                        out->Positions.push_back(world);
                        out->TexCoords.push_back(
                            {SurfaceDot(lattice, uAxis) + offset.x, SurfaceDot(lattice, vAxis) + offset.y});
                        out->Normals.push_back({float(face.Dx), float(face.Dy), float(face.Dz)});
                    }
                    // Two triangles of one quad: (c1, c2, c0) even, then (c2, c0, c3) odd.
                    LandStrip& strip = out->Strips[shader];
                    AppendLandStripTriangle(strip, uint16_t(first + 1), uint16_t(first + 2), first, 0);
                    AppendLandStripTriangle(strip, uint16_t(first + 2), first, uint16_t(first + 3), 1);
                }
            }
    return true;
}
