/*
 * Walks a chunk's voxels and roots quads along the outlines of their exposed tops, reading a
 * surface whose corner codes, slots and runs are already filled. Corner codes at the top of a
 * voxel tell whether it has a floor and what lies beyond each side; the slot grid gives the floor
 * points that serve as roots. Corners are handled before sides, because a cut corner's quad
 * replaces the two half-sides that meet there. Every quad goes through one append step that drops
 * missing roots and enforces the limits.
 */
#include "code/brantle/graphics/LandFringe.h"

#include <algorithm>
#include <cmath>

namespace {

// Per edge (-z, -x, +x, +z): the standing and the hanging axis, frame-local.
constexpr float kFringeStanding[4][3] = {{0, 0.5f, 0.2f}, {0.2f, 0.5f, 0}, {-0.2f, 0.5f, 0}, {0, 0.5f, -0.2f}};
// The axes are not unit: with length 10 a standing tip rises 5 and leans 2 back over the floor, a
// hanging one goes 7 out and 7 down.
constexpr float kFringeHanging[4][3] = {{0, -0.7f, -0.7f}, {-0.7f, -0.7f, 0}, {0.7f, -0.7f, 0}, {0, -0.7f, 0.7f}};

// Row vector times the 3 x 3 part; translation is left out because the result is added to roots
// already in the world.
XVector3 FringeTurn(const float (&v)[3], const XMatrix43& m)
{
    const float(&r)[3][3] = m.R.m;
    return {v[0] * r[0][0] + v[1] * r[1][0] + v[2] * r[2][0], v[0] * r[0][1] + v[1] * r[1][1] + v[2] * r[2][1],
            v[0] * r[0][2] + v[1] * r[1][2] + v[2] * r[2][2]};
}

class FringeBuilder
{
public:
    FringeBuilder(const LandChunkSurface& s, const ZefColor4ub* colours, float length, LandFringe* out)
        : m_S(s), m_Colours(colours), m_Length(length), m_Out(out)
    {
    }

    // One quad from root a to root b, the ends on their own axes, in atlas cell `cell`.
    void Quad(uint32_t material, uint16_t a, uint16_t b, const XVector3& axisA, const XVector3& axisB, uint32_t cell)
    {
        // A slot may hold a wall vertex but no floor vertex, so a root can be missing where the
        // corner is not cut.
        if (a == kLandNoVertex || b == kLandNoVertex)
            return;
        std::vector<uint16_t>& indices = m_Out->Indices[material];
        // Checked before anything is appended, so a quad goes in whole or not at all and the
        // arrays stay in step.
        if (m_Out->Positions.size() + 4 > kLandFringeVertexLimit || indices.size() + 6 > kLandFringeIndexLimit) {
            m_Out->Overrun = true;
            return;
        }
        // Odd cells are the right column, cell / 2 is the row: cell 5 starts at u 0.5, v 0.51. The
        // quad covers 0.49 x 0.23, slightly less than the cell.
        const float u = (cell & 1) != 0 ? 0.5f : 0.0f, v = 0.01f + 0.25f * float(cell / 2);
        const XVector3 rootA = m_S.Positions[a], rootB = m_S.Positions[b];
        const auto v0 = uint16_t(m_Out->Positions.size());
        // The order is root, tip, tip, root, so vertex n belongs to Sources[n / 2].
        m_Out->Positions.insert(m_Out->Positions.end(),
                                {rootA, rootA + axisA * m_Length, rootB + axisB * m_Length, rootB});
        m_Out->TexCoords.insert(m_Out->TexCoords.end(), {ZefVec2f{u, v + 0.23f}, ZefVec2f{u, v}, ZefVec2f{u + 0.49f, v},
                                                         ZefVec2f{u + 0.49f, v + 0.23f}});
        ZefColor4ub ca = m_Colours[a], cb = m_Colours[b];
        ca.a = cb.a = 255;
        m_Out->Colours.insert(m_Out->Colours.end(), {ca, ca, cb, cb});
        m_Out->Sources.insert(m_Out->Sources.end(), {a, b});
        indices.insert(indices.end(), {v0, uint16_t(v0 + 1), uint16_t(v0 + 2), v0, uint16_t(v0 + 2), uint16_t(v0 + 3)});
    }

private:
    const LandChunkSurface& m_S;
    const ZefColor4ub* m_Colours;
    float m_Length;
    LandFringe* m_Out;
};

} // namespace

void LandFringe::Clear()
{
    Positions.clear();
    TexCoords.clear();
    Colours.clear();
    Sources.clear();
    for (std::vector<uint16_t>& list : Indices)
        list.clear();
    Overrun = false;
}

void BuildLandFringe(const LandChunkSurface& s, const ZefColor4ub* colours, const XMatrix43& toWorld, float length,
                     const bool (&hasFringe)[128], LandFringe* out)
{
    // Cleared before the length is checked, so a length that is not finite gives an empty fringe,
    // not the previous one.
    out->Clear();
    if (!std::isfinite(length))
        return;
    XVector3 standing[4], hanging[4];
    for (int e = 0; e < 4; ++e) {
        standing[e] = FringeTurn(kFringeStanding[e], toWorld);
        hanging[e] = FringeTurn(kFringeHanging[e], toWorld);
    }
    FringeBuilder quads(s, colours, length, out);
    uint32_t counter = 0;
    for (int z = 0; z < int(s.ZCells); ++z)
        for (int x = 0; x < int(s.XCells); ++x)
            for (int y = 0; y < int(s.YCells); ++y) {
                // Skipped voxels count too, so the choice of cells does not depend on which
                // materials have a fringe.
                counter += uint32_t(x + y + z + 3);
                const uint32_t material = s.GetRun(x, y, z) & 0xFF;
                // Bit 4 is this voxel and bit 0 the one on top of it, so 0x10 below means solid
                // with nothing above: a floor.
                const uint8_t mm = s.GetCorner(x, z, y + 1);
                if (material >= 128 || !hasFringe[material] || (mm & 0x11) != 0x10)
                    continue;
                const uint8_t pm = s.GetCorner(x + 1, z, y + 1), mp = s.GetCorner(x, z + 1, y + 1);
                const uint8_t pp = s.GetCorner(x + 1, z + 1, y + 1);
                // A cell is two half-steps: 2 x 162 = 324 keys in z, 2 x 9 = 18 in x. 343 = 324 +
                // 18 + 1 skips a margin of one cell and one level. In P, p % 3 runs along x and p
                // / 3 along z, so the corners are 0, 2, 6 and 8.
                const uint32_t key = 343 + 324 * uint32_t(z) + 18 * uint32_t(x) + uint32_t(y) + 1;
                uint16_t P[9];
                bool none[9];
                for (int p = 0; p < 9; ++p) {
                    const uint32_t slot = s.Slot[key + 9 * uint32_t(p % 3) + 162 * uint32_t(p / 3)];
                    P[p] = uint16_t(slot & 0xFFFF);
                    none[p] = slot == 0xFFFFFFFFu;
                }
                // The hanging axes lean away from a cut corner.
                XVector3 hang[4] = {hanging[0], hanging[1], hanging[2], hanging[3]};
                hang[0].x += (none[0] ? -0.2f : 0.0f) + (none[2] ? 0.2f : 0.0f);
                hang[1].z += (none[0] ? -0.2f : 0.0f) + (none[6] ? 0.2f : 0.0f);
                hang[2].z += (none[2] ? -0.2f : 0.0f) + (none[8] ? 0.2f : 0.0f);
                hang[3].x += (none[6] ? -0.2f : 0.0f) + (none[8] ? 0.2f : 0.0f);
                auto cell = [&](uint32_t offset) { return (counter + offset) & 7u; };
                // Cut corners, from midpoint to midpoint.
                bool cut[9] = {};
                // Per corner: the point, the midpoint the quad starts at and the one it ends at, and
                // the edges they hang on (0 -z, 1 -x, 2 +x, 3 +z).
                static constexpr int kCorners[4][3] = {{0, 3, 1}, {2, 1, 5}, {6, 7, 3}, {8, 5, 7}};
                static constexpr int kCornerEdges[4][2] = {{1, 0}, {0, 2}, {3, 1}, {2, 3}};
                for (int i = 0; i < 4; ++i) {
                    const int point = kCorners[i][0];
                    if (!none[point])
                        continue;
                    cut[point] = true;
                    // Each end uses the axis of its own side, so the tips meet those of the
                    // adjoining half-sides where these hang.
                    quads.Quad(material, P[kCorners[i][1]], P[kCorners[i][2]], hang[kCornerEdges[i][0]],
                               hang[kCornerEdges[i][1]], cell(uint32_t(i)));
                }
                // Edges: the code holding this voxel and its outer neighbour, masked to both columns.
                struct FringeEdge
                {
                    uint8_t Code, Mask, StandA, StandB, Hang;
                    int From1, To1, Cut1, From2, To2, Cut2;
                    uint32_t Offset;
                };
                // In the first row, mask 0x55 keeps this column and the one at -z. 0x14 and 0x54
                // have the neighbour above floor level, so the fringe stands; 0x10 has this voxel
                // alone, so it hangs; 0x50 is floor going on and gets nothing. The halves run
                // round the outline in one direction, which keeps the winding the same.
                const FringeEdge edges[4] = {
                    {mm, 0x55, 0x54, 0x14, 0x10, 0, 1, 0, 1, 2, 2, 4},
                    {mp, 0xCC, 0xC8, 0x48, 0x40, 3, 0, 0, 6, 3, 6, 6},
                    {pm, 0x33, 0x31, 0x21, 0x20, 2, 5, 2, 5, 8, 8, 0},
                    {pp, 0xAA, 0xA2, 0x82, 0x80, 7, 6, 6, 8, 7, 8, 2},
                };
                for (int e = 0; e < 4; ++e) {
                    const FringeEdge& edge = edges[e];
                    const uint8_t code = edge.Code & edge.Mask;
                    const bool stand = code == edge.StandA || code == edge.StandB;
                    if (!stand && code != edge.Hang)
                        continue;
                    const XVector3& axis = stand ? standing[e] : hang[e];
                    if (!cut[edge.Cut1])
                        quads.Quad(material, P[edge.From1], P[edge.To1], axis, axis, cell(edge.Offset));
                    if (!cut[edge.Cut2])
                        quads.Quad(material, P[edge.From2], P[edge.To2], axis, axis, cell(edge.Offset + 1));
                }
            }
}
