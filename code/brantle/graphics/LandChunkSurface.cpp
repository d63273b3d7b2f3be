/*
 * Builds the surface of one chunk from the frame's voxel columns. BuildLandChunkSurface fills the
 * run values and corner codes first, then visits each filled voxel, whose eight codes decide which
 * of its 18 face points need a floor vertex, a wall vertex or both. Voxels share vertices through
 * the Slot table, so the order of visits decides which voxel places a shared point. Positions stay
 * in chunk units until the last vertex exists; then they go to the world, and TraceChunkStrips
 * gets the result.
 */
#include "code/brantle/graphics/LandChunkSurface.h"

#include "code/brantle/land/LandChunk.h"
#include "code/brantle/land/LandFrame.h"
#include "code/brantle/land/LandTypes.h"
#include "code/brantle/land/RunLengthCursor.h"
#include "code/brantle/land/VoxelColumnGrid.h"

#include <algorithm>
#include <cmath>

namespace {

// Height profiles by falloff level: corners, and edge midpoints and centres.
constexpr float kCornerProfile[16] = {0, 0.6f, 0.75f, 0.95f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
// Indexed by the sum of two corner levels or half the sum of four, so at twice the corner
// profile's scale: levels 4 and 4 read entry 8, which is 1 like corner entry 4.
constexpr float kEdgeProfile[16] = {0, 0, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 0.97f, 1, 1, 1, 1, 1, 1, 1, 1};
// Perturbation step per face point (top face, then bottom; the centres take none).
constexpr int kTopPerturb[9] = {0, -8, 0, -5, 0, -4, 2, -6, 3};
constexpr int kBottomPerturb[9] = {4, -4, 5, 0, 0, 0, 6, -2, 7};

// Works out a falloff level and two normals for each corner code. kAway is the direction from a
// bit's voxel to the point: bit 0 is the voxel above on the +x, +z side, hence (-1, -1, -1).
LandCornerTables MakeLandCornerTables()
{
    LandCornerTables t{};
    static constexpr float kAway[8][3] = {{-1, -1, -1}, {1, -1, -1}, {-1, -1, 1}, {1, -1, 1},
                                          {-1, 1, -1},  {1, 1, -1},  {-1, 1, 1},  {1, 1, 1}};
    for (uint32_t code = 0; code < 256; ++code) {
        const uint32_t upper = code & 0x0F, lower = code & 0xF0;
        // Land both above and below the point gives 7, full height in the corner profile.
        // Otherwise the filled voxels are counted: flat ground, 0xF0, gives 4 and still full
        // height, a lone 0x10 gives 1 and a profile of 0.6.
        t.Falloff[code] = uint8_t(upper != 0 && lower != 0 ? 7 : __builtin_popcount(code));
        XVector3 n = {0, 0, 0};
        for (uint32_t b = 0; b < 8; ++b)
            if (code & (1u << b))
                n += XVector3{kAway[b][0], kAway[b][1], kAway[b][2]};
        // Opposite voxels cancel, as in 0x81 or 0xFF, and a zero vector cannot be normalised.
        if (n.x == 0 && n.y == 0 && n.z == 0)
            n = {0, 1, 0};
        n.Normalise();
        t.Normal[code] = n;
        XVector3 flat = n;
        // Leans the normal towards the vertical for floor vertices: the y of 0x10 grows from 0.58
        // to 0.80. The half goes the way y already points, so the vector cannot become zero.
        flat.y += flat.y >= 0 ? 0.5f : -0.5f;
        flat.Normalise();
        t.Flat[code] = flat;
    }
    return t;
}

// Edge and corner masks of one voxel: bits 0-8 the top face's points, 9-17 the bottom face's.
struct SurfaceCellMasks
{
    // Edge picks wall vertices and Corner floor vertices. Points are numbered row by row, x first:
    // 0x1 is the -x, -z corner, 0x2 the -z midpoint, 0x10 the centre.
    uint32_t Edge = 0, Corner = 0;
};

// The four corner codes of one face of a voxel: (-x, -z), (+x, -z), (-x, +z), (+x, +z).
struct SurfaceFaceCodes
{
    // The voxel itself is quadrant 0 in mm, 1 in pm, 2 in mp and 3 in pp. It stands in the lower
    // half of a top code and in the upper half of a bottom code.
    uint8_t mm, pm, mp, pp;
};

// A, B, C and F are the neighbours at -z, -x, +x and +z on the voxel's own level. A is bit 6 of
// t.mm because quadrant 2 there lies one step back in z.
SurfaceCellMasks ComputeSurfaceCellMasks(const SurfaceFaceCodes& t, const SurfaceFaceCodes& b)
{
    // Neighbours at the voxel's level (the lower half of the top codes).
    const bool A = t.mm & 0x40, B = t.mm & 0x20, C = t.pm & 0x10, F = t.mp & 0x10, Dg = t.mm & 0x80;
    const bool pmDiag = t.pm & 0x40, mpDiag = t.mp & 0x20, ppDiag = t.pp & 0x10;
    // A wall corner is needed where just one of its two side neighbours is filled, or neither but
    // the diagonal one. With only A filled the mask is 0xAD: both -z corners and the midpoints of
    // the three open sides.
    auto corners = [&](uint32_t shift) {
        uint32_t m = 0;
        if (A)
            m |= (B ? 0 : 1u) | (C ? 0 : 4u);
        else
            m |= 2u | (Dg ? 1u : 0) | (pmDiag ? 4u : 0);
        if (F)
            m |= (B ? 0 : 0x40u) | (C ? 0 : 0x100u);
        else
            m |= 0x80u | (mpDiag ? 0x40u : 0) | (ppDiag ? 0x100u : 0);
        if (B)
            m |= (A ? 0 : 1u) | (F ? 0 : 0x40u);
        else
            m |= 8u | (Dg ? 1u : 0) | (mpDiag ? 0x40u : 0);
        if (C)
            m |= (A ? 0 : 4u) | (F ? 0 : 0x100u);
        else
            m |= 0x20u | (pmDiag ? 4u : 0) | (ppDiag ? 0x100u : 0);
        return m << shift;
    };
    // For an uncovered face: midpoints and centre are there in any case, a corner when a neighbour
    // touching it on this level is filled. A voxel standing alone gets 0xBA, five points with the
    // corners cut off.
    auto exposedCorners = [&](uint32_t shift) {
        uint32_t m = 0x2 | 0x8 | 0x10 | 0x20 | 0x80;
        m |= (A ? 0x5u : 0) | (F ? 0x140u : 0) | (B ? 0x41u : 0) | (C ? 0x104u : 0);
        m |= (Dg ? 0x1u : 0) | (pmDiag ? 0x4u : 0) | (mpDiag ? 0x40u : 0) | (ppDiag ? 0x100u : 0);
        return m << shift;
    };
    SurfaceCellMasks m;
    // Top face.
    m.Edge |= ((t.mm & 0x44) != 0x44 ? 0x2u : 0) | ((t.mp & 0x11) != 0x11 ? 0x80u : 0) |
              ((t.mm & 0x22) != 0x22 ? 0x8u : 0) | ((t.pm & 0x11) != 0x11 ? 0x20u : 0);
    m.Edge |= corners(0);
    // A voxel on top hides the floor, apart from the corner case below. With t.mm 0x31 this column
    // rises alone above a second voxel, so the corner and its two midpoints keep floor vertices.
    if (t.mm & 0x01) {
        // A lone column rising from a wider layer keeps the corner where it stands.
        if ((t.mm & 0x0F) == 0x1 && (t.mm & 0xF0) > 0x1F)
            m.Corner |= 0x1 | 0x2 | 0x8;
        if ((t.pm & 0x0F) == 0x2 && (t.pm & 0xF0) > 0x2F)
            m.Corner |= 0x2 | 0x4 | 0x20;
        if ((t.mp & 0x0F) == 0x4 && (t.mp & 0xF0) > 0x4F)
            m.Corner |= 0x8 | 0x40 | 0x80;
        if ((t.pp & 0x0F) == 0x8 && (t.pp & 0xF0) > 0x8F)
            m.Corner |= 0x20 | 0x80 | 0x100;
    } else {
        m.Corner |= exposedCorners(0);
    }
    // Bottom face.
    m.Edge |= (((b.mm & 0x44) != 0x44 ? 0x2u : 0) | ((b.mp & 0x11) != 0x11 ? 0x80u : 0) |
               ((b.mm & 0x22) != 0x22 ? 0x8u : 0) | ((b.pm & 0x11) != 0x11 ? 0x20u : 0))
              << 9;
    m.Edge |= corners(9);
    // The same rule upside down: the voxel below hides the face, and the halves of the code change
    // places.
    if (b.mm & 0x10) {
        if ((b.mm & 0xF0) == 0x10 && (b.mm & 0x0F) > 0x1)
            m.Corner |= (0x1u | 0x2u | 0x8u) << 9;
        if ((b.pm & 0xF0) == 0x20 && (b.pm & 0x0F) > 0x2)
            m.Corner |= (0x2u | 0x4u | 0x20u) << 9;
        if ((b.mp & 0xF0) == 0x40 && (b.mp & 0x0F) > 0x4)
            m.Corner |= (0x8u | 0x40u | 0x80u) << 9;
        if ((b.pp & 0xF0) == 0x80 && (b.pp & 0x0F) > 0x8)
            m.Corner |= (0x20u | 0x80u | 0x100u) << 9;
    } else {
        m.Corner |= exposedCorners(9);
    }
    return m;
}

// What a chunk build reads of its frame, gathered once.
struct SurfaceFrameView
{
    const LandFrame& F;
    VoxelColumnGrid Presence, Second;
    uint32_t BaseX, BaseY, BaseZ;
    XVector3 Perturb[16];

    // The chunk's presence column at frame column (x, z): bit 0 the level below the chunk, bit
    // k + 1 level BaseY + k; 0 outside the frame.
    uint64_t Column(int x, int z) const
    {
        if (x < 0 || z < 0)
            return 0;
        // Widened first, so the shift by one keeps the column's top bit. With BaseY 7, level 6
        // moves to bit 7 and then to bit 0.
        return (uint64_t(Presence.GetColumn(uint32_t(x), uint32_t(z))) << 1) >> BaseY;
    }
    // Bit k is lattice level BaseY + k.
    uint32_t SecondColumn(int x, int z) const
    {
        if (x < 0 || z < 0 || !Second.IsValid())
            return 0;
        return Second.GetColumn(uint32_t(x), uint32_t(z)) >> BaseY;
    }
    float Height(int x, int z) const
    {
        if (x < 0 || z < 0)
            return 0;
        const uint64_t index = uint64_t(x) + uint64_t(F.m_HeightMapXSize) * uint64_t(z);
        return index < F.m_HeightMap.GetCount() ? F.m_HeightMap[uint32_t(index)] : 0.0f;
    }
};

// Corner code of lattice column (x, z) (frame) at chunk layer k: quadrant q's voxel above the
// point (bit q) and below it (bit q + 4).
uint8_t SurfaceCornerCode(const SurfaceFrameView& v, int x, int z, uint32_t k)
{
    // The order of these four gives each code bit its meaning; kAway and the masks rely on it. The
    // point of layer k lies between column bits k and k + 1.
    const uint64_t q[4] = {v.Column(x, z), v.Column(x - 1, z), v.Column(x, z - 1), v.Column(x - 1, z - 1)};
    uint32_t code = 0;
    for (uint32_t i = 0; i < 4; ++i)
        code |= uint32_t((q[i] >> (k + 1)) & 1u) << i | uint32_t((q[i] >> k) & 1u) << (i + 4);
    return uint8_t(code);
}

float SurfaceDot(const XVector3& a, const XVector3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// One voxel's vertices.
void BuildSurfaceCell(const SurfaceFrameView& v, LandChunkSurface& s, int x, int k, int z, uint32_t hash,
                      const SurfaceFaceCodes& top, const SurfaceFaceCodes& bottom, const LandTextureCentres& centres)
{
    const SurfaceCellMasks masks = ComputeSurfaceCellMasks(top, bottom);
    if (masks.Edge == 0 && masks.Corner == 0)
        return; // buried
    const LandFrame& f = v.F;
    const LandCornerTables& tables = GetLandCornerTables();
    const int fx = int(v.BaseX) + x, fz = int(v.BaseZ) + z;
    const float heights[4] = {v.Height(fx, fz), v.Height(fx + 1, fz), v.Height(fx, fz + 1), v.Height(fx + 1, fz + 1)};
    const uint32_t second[4] = {v.SecondColumn(fx, fz), v.SecondColumn(fx + 1, fz), v.SecondColumn(fx, fz + 1),
                                v.SecondColumn(fx + 1, fz + 1)};
    // One level adds 1, half a cell in x 9 and half a cell in z 162, so a shared point has one
    // key: col 2 of voxel x and col 0 of voxel x + 1 are both 18 on. 343 is 324 + 18 + 1, a cell
    // of room in each direction.
    const uint32_t baseKey = 343 + 324 * uint32_t(z) + 18 * uint32_t(x) + uint32_t(k);
    for (int face = 0; face < 2; ++face) {
        const SurfaceFaceCodes& c = face == 0 ? top : bottom;
        const uint8_t codes[4] = {c.mm, c.pm, c.mp, c.pp};
        // Crinkles: a midpoint moves inwards where the neighbour is missing at both levels.
        float offMz = 0, offMx = 0, offPz = 1, offPx = 1;
        if (f.m_EdgeCrinkle) {
            // 0x44 and 0x22 pick one neighbour in both halves of a code: from mm the -z and -x
            // ones, from pp, the far corner, the +x and +z ones.
            offMz = (c.mm & 0x44) == 0 ? 0.15f : 0.0f;
            offMx = (c.mm & 0x22) == 0 ? 0.15f : 0.0f;
            offPz = (c.pp & 0x22) == 0 ? 0.85f : 1.0f;
            offPx = (c.pp & 0x44) == 0 ? 0.85f : 1.0f;
        }
        uint32_t level[4], weight[4];
        for (int i = 0; i < 4; ++i) {
            // Without falloff, 4, 4 + 4 and 16 / 2 all read 1 in their profiles, so each point
            // keeps its full height.
            level[i] = f.m_EdgeFalloff ? tables.Falloff[codes[i]] : 4;
            // At 127 a corner, 254 is full for a corner, an edge or a centre alike; with one
            // corner set an edge gets 127 and a centre 63.
            weight[i] = (second[i] >> uint32_t(k + (face == 0 ? 1 : 0))) & 1u ? 127 : 0;
        }
        const XVector3 flatCentre =
            tables.Flat[codes[0]] + tables.Flat[codes[1]] + tables.Flat[codes[2]] + tables.Flat[codes[3]];
        for (int p = 0; p < 9; ++p) {
            const int col = p % 3, row = p / 3;
            const uint32_t bit = 1u << uint32_t(p + 9 * face);
            const uint32_t key = baseKey + uint32_t(face == 0 ? 1 : 0) + 9 * uint32_t(col) + 162 * uint32_t(row);
            // The corners a point stands between: one, two or four.
            int corner[4], count = 0;
            if (p == 4) {
                corner[0] = 0, corner[1] = 1, corner[2] = 2, corner[3] = 3, count = 4;
            } else if (col != 1 && row != 1) {
                corner[0] = (col / 2) + 2 * (row / 2), count = 1;
            } else if (row != 1) { // -z or +z edge
                corner[0] = 2 * (row / 2), corner[1] = 1 + 2 * (row / 2), count = 2;
            } else { // -x or +x edge
                corner[0] = col / 2, corner[1] = col / 2 + 2, count = 2;
            }
            // A point can need a floor and a wall vertex at once, with different texture
            // coordinates and normals. One slot holds both indices, floor in the low 16 bits, wall
            // in the high.
            for (int which = 0; which < 2; ++which) {
                const bool wall = which == 1;
                if (!((wall ? masks.Edge : masks.Corner) & bit))
                    continue;
                uint32_t& slot = s.Slot[key];
                const uint32_t shift = wall ? 16 : 0;
                if (((slot >> shift) & 0xFFFF) != kLandNoVertex)
                    continue;
                // A dropped point leaves its slot empty, so a later voxel that wants it counts it
                // again.
                if (s.Positions.size() >= kLandChunkVertexLimit) {
                    ++s.DroppedVertices;
                    continue;
                }
                // Position in the chunk's lattice.
                float px = float(x) + 0.5f * float(col), pz = float(z) + 0.5f * float(row);
                if (p == 1)
                    pz = float(z) + offMz;
                else if (p == 7)
                    pz = float(z) + offPz;
                else if (p == 3)
                    px = float(x) + offMx;
                else if (p == 5)
                    px = float(x) + offPx;
                float profile, height;
                if (count == 1) {
                    profile = kCornerProfile[std::min(level[corner[0]], 15u)];
                    height = heights[corner[0]];
                } else if (count == 2) {
                    profile = kEdgeProfile[std::min(level[corner[0]] + level[corner[1]], 15u)];
                    height = 0.5f * (heights[corner[0]] + heights[corner[1]]);
                } else {
                    profile = kEdgeProfile[std::min((level[0] + level[1] + level[2] + level[3]) / 2, 15u)];
                    height = 0.25f * (heights[0] + heights[1] + heights[2] + heights[3]);
                }
                // A low profile draws the two faces together: at k 2 with height 0.25, profile 1
                // gives 3.25 and 2.25, profile 0.6 gives 2.85 and 2.65.
                float py = face == 0 ? float(k) + profile + height : float(k) + height + 1.0f - profile;
                if (p != 4) {
                    const int step = face == 0 ? kTopPerturb[p] : kBottomPerturb[p];
                    // The mask also brings negative sums into the table: hash 0 with step -8 gives
                    // entry 8.
                    const XVector3& d = v.Perturb[uint32_t(int(hash) + step) & 15u];
                    px += d.x;
                    pz += d.z;
                }
                const XVector3 local = {px, py, pz};
                // Texture coordinates through the frame's lattice (the chunk base added).
                const XVector3 lattice = {local.x + float(v.BaseX), local.y + float(v.BaseY), local.z + float(v.BaseZ)};
                ZefVec2f uv;
                if (wall)
                    uv = {SurfaceDot(lattice, f.m_WallTexXVec) + f.m_WallTexOffset.x - centres.Wall.x,
                          SurfaceDot(lattice, f.m_WallTexYVec) + f.m_WallTexOffset.y - centres.Wall.y};
                else
                    uv = {SurfaceDot(lattice, f.m_FloorTexXVec) + f.m_FloorTexOffset.x - centres.Floor.x,
                          SurfaceDot(lattice, f.m_FloorTexYVec) + f.m_FloorTexOffset.y - centres.Floor.y};
                uint32_t alpha;
                XVector3 normal = {0, 0, 0};
                if (count == 1) {
                    alpha = 2 * weight[corner[0]];
                    normal = wall ? tables.Normal[codes[corner[0]]] : tables.Flat[codes[corner[0]]];
                } else if (count == 2) {
                    alpha = weight[corner[0]] + weight[corner[1]];
                    // These sums are not normalised: two equal normals give one of length 2.
                    normal = wall ? tables.Normal[codes[corner[0]]] + tables.Normal[codes[corner[1]]]
                                  : tables.Flat[codes[corner[0]]] + tables.Flat[codes[corner[1]]];
                } else {
                    alpha = (weight[0] + weight[1]) / 2 + (weight[2] + weight[3]) / 2;
                    normal = flatCentre;
                }
                // The size before the push is the new vertex's index, so the slot is written
                // first. The five arrays grow together and stay parallel.
                slot = (slot & ~(0xFFFFu << shift)) | (uint32_t(s.Positions.size()) << shift);
                s.Positions.push_back(local);
                s.TexCoords.push_back(uv);
                s.Normals.push_back(normal);
                s.Keys.push_back(uint16_t(key));
                s.Alphas.push_back(uint8_t(std::min(alpha, 254u)));
            }
        }
    }
}

// The frame point of a chunk-lattice position: the edge offsets of its level spread across the
// frame, less the centre offset.
XVector3 SurfaceFramePoint(const SurfaceFrameView& v, const XVector3& local)
{
    const LandFrame& f = v.F;
    const float X = float(v.BaseX) + local.x, Y = float(v.BaseY) + local.y, Z = float(v.BaseZ) + local.z;
    XVector3 p = {X - f.m_CentreOffset.x, Y - f.m_CentreOffset.y, Z - f.m_CentreOffset.z};
    const uint32_t levels = f.m_EdgeOffset1.GetCount();
    // A NaN level must not reach the integer conversion below. It, or edge tables of unequal
    // length, leaves just the centre offset.
    if (levels == 0 || levels != f.m_EdgeOffset2.GetCount() || !(Y == Y))
        return p;
    const int32_t top = int32_t(std::max<int32_t>(1, f.m_YSize)) - 1;
    // The inner clamp keeps the conversion in range. t is not clamped, so a point above the last
    // level extends its slope: with m_YSize 4, Y 4.25 gives vi 3 and t 1.25.
    const int32_t vi = std::clamp(int32_t(std::clamp(Y, -1.0f, 64.0f)), 0, top);
    const float t = Y - float(vi);
    auto at = [&](const MFieldArray<ZnVector2f>& e, int32_t i) {
        return e[uint32_t(std::min<int32_t>(i, int32_t(levels) - 1))];
    };
    const ZnVector2f a1 = at(f.m_EdgeOffset1, vi), b1 = at(f.m_EdgeOffset1, vi + 1);
    const ZnVector2f a2 = at(f.m_EdgeOffset2, vi), b2 = at(f.m_EdgeOffset2, vi + 1);
    const ZnVector2f e1 = {a1.x + (b1.x - a1.x) * t, a1.y + (b1.y - a1.y) * t};
    const ZnVector2f e2 = {a2.x + (b2.x - a2.x) * t, a2.y + (b2.y - a2.y) * t};
    // The shift runs from e1 on one side to e2 on the other: with 10 cells, e1.x 1 and e2.x 3, X 5
    // moves by 2. The max prevents a division by zero.
    p.x += e1.x + X * (e2.x - e1.x) / float(std::max<uint8_t>(1, f.m_XSize));
    p.z += e1.y + Z * (e2.y - e1.y) / float(std::max<uint8_t>(1, f.m_ZSize));
    return p;
}

} // namespace

const LandCornerTables& GetLandCornerTables()
{
    static const LandCornerTables tables = MakeLandCornerTables();
    return tables;
}

// Winding flips at each index of a strip, so p names the parity of the index the triangle must
// start at; Parity is that of the next triangle to form. Repeated indices make empty triangles
// that move the start: after 0 1 2, the triangle 5 6 7 gives 0 1 2 2 5 5 6 7 for p 1, starting at
// index 5, and one more 5 for p 0.
bool StripAppendTriangle(LandStrip& strip, uint16_t a, uint16_t b, uint16_t c, uint8_t p)
{
    std::vector<uint16_t>& s = strip.Indices;
    // Six is the longest join: three linking indices, one for parity and two new ones. On false
    // the strip is unchanged.
    if (s.size() + 6 > kLandStripLimit)
        return false;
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
    return true;
}

void LandChunkSurface::Clear(uint32_t strips)
{
    Positions.clear();
    TexCoords.clear();
    Normals.clear();
    Keys.clear();
    Alphas.clear();
    for (std::vector<LandStrip>* pass : {&Strips, &SecondStrips}) {
        // One strip stays even with no shaders, and the vectors keep their memory for the next
        // build.
        pass->resize(std::max(strips, 1u));
        for (LandStrip& strip : *pass) {
            strip.Indices.clear();
            strip.Parity = 0;
        }
    }
    DroppedVertices = 0;
    DroppedTriangles = 0;
    XCells = YCells = ZCells = 0;
    std::fill(std::begin(Corner), std::end(Corner), uint8_t(0));
    std::fill(std::begin(Slot), std::end(Slot), 0xFFFFFFFFu);
    std::fill(std::begin(Runs), std::end(Runs), uint16_t(0));
}

uint32_t LandChunkSurface::GetIndexCount() const
{
    uint32_t total = 0;
    for (const std::vector<LandStrip>* pass : {&Strips, &SecondStrips})
        for (const LandStrip& strip : *pass)
            total += uint32_t(strip.Indices.size());
    return total;
}

bool BuildLandChunkSurface(const LandFrame& f, const LandChunk& chunk, const XMatrix43& toWorld,
                           const LandSurfaceTables& tables, LandChunkSurface* out, const LandTextureCentres& centres)
{
    out->Clear(tables.ShaderCount);
    SurfaceFrameView v{f,
                       VoxelColumnGrid(f.m_BitArray),
                       VoxelColumnGrid(f.m_SecondTextureBitArray),
                       chunk.m_BaseX,
                       chunk.m_BaseY,
                       chunk.m_BaseZ,
                       {}};
    // With the base inside the frame the subtractions below cannot wrap. On false, out is already
    // cleared and holds no earlier surface.
    if (!v.Presence.IsValid() || v.Presence.GetWidth() != f.m_XSize || v.Presence.GetDepth() != f.m_ZSize ||
        f.m_YSize > kMaxFrameSize || v.BaseX >= f.m_XSize || v.BaseY >= f.m_YSize || v.BaseZ >= f.m_ZSize)
        return false;
    const float c = std::isfinite(f.m_PeturbCliffs) ? f.m_PeturbCliffs : 0.0f;
    const XVector3 perturb[16] = {{-c, 0, 0}, {-c, 0, -c}, {0, 0, -c},  {c, 0, -c}, {c, 0, 0},  {c, 0, c},
                                  {0, 0, c},  {-c, 0, c},  {0, 0, -c},  {c, 0, c},  {-c, 0, c}, {0, 0, c},
                                  {c, 0, -c}, {-c, 0, 0},  {-c, 0, -c}, {c, 0, 0}};
    std::copy(std::begin(perturb), std::end(perturb), v.Perturb);
    out->XCells = std::min<uint32_t>(kChunkSize, f.m_XSize - v.BaseX);
    out->YCells = std::min<uint32_t>(kChunkSize, f.m_YSize - v.BaseY);
    out->ZCells = std::min<uint32_t>(kChunkSize, f.m_ZSize - v.BaseZ);
    const int X = int(out->XCells), Y = int(out->YCells), Z = int(out->ZCells);

    // Run values of the chunk and the row before it in x and z; the cursor walks forward only.
    if (f.m_RLEVoxelData.GetCount() > 0) {
        RunLengthCursor runs(f.m_RLEVoxelData.GetData(), f.m_RLEVoxelData.GetCount());
        // x must run fastest, then z, then y, so that positions climb for the cursor.
        for (int y = 0; y < Y; ++y)
            for (int z = -1; z < Z; ++z)
                for (int x = -1; x < X; ++x) {
                    const int fx = int(v.BaseX) + x, fz = int(v.BaseZ) + z;
                    if (fx < 0 || fz < 0)
                        continue;
                    // The strides of 8 hold the row at -1 and up to seven cells; an eighth would
                    // land in the next row's entries.
                    out->Runs[(y * 8 + z + 1) * 8 + x + 1] =
                        runs.Advance(RunPosition(uint32_t(fx), v.BaseY + uint32_t(y), uint32_t(fz)));
                }
    }

    // Corner codes of every lattice point of the chunk, layers 0 to Y.
    for (int j = 0; j <= Z; ++j)
        for (int i = 0; i <= X; ++i)
            for (int k = 0; k <= Y; ++k)
                out->Corner[(j + 1) * 81 + (i + 1) * 9 + (k + 1)] =
                    SurfaceCornerCode(v, int(v.BaseX) + i, int(v.BaseZ) + j, uint32_t(k));

    // With the hash below this depends on the frame position alone: base 7 with x 0 gives the same
    // as base 0 with x 7, so the pattern ignores chunk borders.
    const uint32_t seed = (v.BaseX + 2 * v.BaseZ + 1024 - 4 * v.BaseY) & 0xFF;
    for (int z = 0; z < Z; ++z)
        for (int x = 0; x < X; ++x) {
            const uint64_t column = v.Column(int(v.BaseX) + x, int(v.BaseZ) + z);
            for (int k = 0; k < Y; ++k) {
                if (!((column >> (k + 1)) & 1u))
                    continue;
                // The top of layer k is corner layer k + 1, so the codes go one layer beyond the
                // cells.
                const SurfaceFaceCodes bottom = {out->GetCorner(x, z, k), out->GetCorner(x + 1, z, k),
                                                 out->GetCorner(x, z + 1, k), out->GetCorner(x + 1, z + 1, k)};
                const SurfaceFaceCodes top = {out->GetCorner(x, z, k + 1), out->GetCorner(x + 1, z, k + 1),
                                              out->GetCorner(x, z + 1, k + 1), out->GetCorner(x + 1, z + 1, k + 1)};
                const uint32_t hash = (seed + uint32_t(x) + 2 * uint32_t(z) + 256 - 4 * uint32_t(k)) & 0xFF;
                BuildSurfaceCell(v, *out, x, k, z, hash, top, bottom, centres);
            }
        }

    // Into the world, heights cut to eighths. (Written in place: a whole-vector copy of a point
    // whose height was just stored stalls on the store.)
    for (XVector3& p : out->Positions) {
        const XVector3 framePoint = SurfaceFramePoint(v, p);
        p.TransformPoint(framePoint, toWorld);
        // Far beyond this limit y * 16 would not fit an int32; NaN fails the test too and is left
        // alone. 3.2 becomes 51, then 50, then 3.125, while -3.2 goes down to -3.25.
        if (std::fabs(p.y) < 1.0e8f)
            p.y = float(int32_t(p.y * 16.0f) & ~1) / 16.0f;
    }
    TraceChunkStrips(*out, tables);
    return true;
}
