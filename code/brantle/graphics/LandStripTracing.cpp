// The strip tracing of a land chunk's surface: level by level, the walls follow the outlines of
// the level's solid region (solid on the right of the walk), then the floors and the roofs are
// swept in half faces along the direction with the longest runs, so that consecutive triangles
// share edges. Every triangle goes to the first pass, the second pass or both by the
// second-texture weights of its vertices, into the strip of the shader its voxel's material
// names.
#include "code/brantle/graphics/LandChunkSurface.h"

#include <cstring>

namespace {

// Directions: 0 = -z, 1 = +x, 2 = +z, 3 = -x.
constexpr int kTraceStepX[4] = {0, 1, 0, -1};
constexpr int kTraceStepZ[4] = {-1, 0, 1, 0};
// By the 4-bit case of a lattice point (its level's voxels: bit 0 (+x, +z), 1 (-x, +z),
// 2 (+x, -z), 3 (-x, -z)).
constexpr int kTraceTurn[16] = {0, 1, 1, 0, 1, 0, -1, -1, 1, -1, 0, -1, 0, -1, -1, 0};
constexpr int kTraceStart[16] = {0, 1, 2, 1, 0, 0, 0, 0, 3, 3, 2, 1, 3, 3, 2, 0};

// A wall triangle: three slot offsets from the point's key, and the voxel offset of its material
// (0, -1, -32, -33 as x + 32 z).
struct TraceWallTriangle
{
    int16_t A, B, C, Voxel;
};
struct TraceWallRecord
{
    uint8_t Count;
    TraceWallTriangle Triangles[4];
};
// Start, continue and end records by direction and turn (-1, 0, 1).
struct TraceWallRecords
{
    TraceWallRecord Start, Continue, End;
};
// clang-format off
constexpr TraceWallRecords kTraceWalls[4][3] = {
    {   // direction 0
        {{2, {{0, 1, -9, -33}, {1, -9, -8, -33}}}, {4, {{162, 163, 0, 0}, {163, 0, 1, 0}, {0, 1, -9, -33}, {1, -9, -8, -33}}}, {2, {{162, 163, 0, 0}, {163, 0, 1, 0}}}},
        {{2, {{0, 1, -162, -32}, {1, -162, -161, -32}}}, {4, {{162, 163, 0, 0}, {163, 0, 1, 0}, {0, 1, -162, -32}, {1, -162, -161, -32}}}, {2, {{162, 163, 0, 0}, {163, 0, 1, 0}}}},
        {{2, {{162, 163, 9, 0}, {163, 9, 10, 0}}}, {2, {{162, 163, 9, 0}, {163, 9, 10, 0}}}, {0, {}}},
    },
    {   // direction 1
        {{2, {{0, 1, -162, -32}, {1, -162, -161, -32}}}, {4, {{-9, -8, 0, -1}, {-8, 0, 1, -1}, {0, 1, -162, -32}, {1, -162, -161, -32}}}, {2, {{-9, -8, 0, -1}, {-8, 0, 1, -1}}}},
        {{2, {{0, 1, 9, 0}, {1, 9, 10, 0}}}, {4, {{-9, -8, 0, -1}, {-8, 0, 1, -1}, {0, 1, 9, 0}, {1, 9, 10, 0}}}, {2, {{-9, -8, 0, -1}, {-8, 0, 1, -1}}}},
        {{2, {{-9, -8, 162, -1}, {-8, 162, 163, -1}}}, {2, {{-9, -8, 162, -1}, {-8, 162, 163, -1}}}, {0, {}}},
    },
    {   // direction 2
        {{2, {{0, 1, 9, 0}, {1, 9, 10, 0}}}, {4, {{-162, -161, 0, -33}, {-161, 0, 1, -33}, {0, 1, 9, 0}, {1, 9, 10, 0}}}, {2, {{-162, -161, 0, -33}, {-161, 0, 1, -33}}}},
        {{2, {{0, 1, 162, -1}, {1, 162, 163, -1}}}, {4, {{-162, -161, 0, -33}, {-161, 0, 1, -33}, {0, 1, 162, -1}, {1, 162, 163, -1}}}, {2, {{-162, -161, 0, -33}, {-161, 0, 1, -33}}}},
        {{2, {{-162, -161, -9, -33}, {-161, -9, -8, -33}}}, {2, {{-162, -161, -9, -33}, {-161, -9, -8, -33}}}, {0, {}}},
    },
    {   // direction 3
        {{2, {{0, 1, 162, -1}, {1, 162, 163, -1}}}, {4, {{9, 10, 0, -32}, {10, 0, 1, -32}, {0, 1, 162, -1}, {1, 162, 163, -1}}}, {2, {{9, 10, 0, -32}, {10, 0, 1, -32}}}},
        {{2, {{0, 1, -9, -33}, {1, -9, -8, -33}}}, {4, {{9, 10, 0, -32}, {10, 0, 1, -32}, {0, 1, -9, -33}, {1, -9, -8, -33}}}, {2, {{9, 10, 0, -32}, {10, 0, 1, -32}}}},
        {{2, {{9, 10, -162, -32}, {10, -162, -161, -32}}}, {2, {{9, 10, -162, -32}, {10, -162, -161, -32}}}, {0, {}}},
    },
};
// clang-format on

enum TraceKind
{
    kTraceFloor,
    kTraceWall,
    kTraceRoof
};

class StripTracer
{
public:
    StripTracer(LandChunkSurface& s, const LandSurfaceTables& t) : m_S(s), m_T(t) {}

    void TraceChunkStrips()
    {
        for (uint32_t k = 0; k < m_S.YCells; ++k) {
            const int level = int(k);
            TraceWallContours(level);
            if (FloorRunsFavourZ(level))
                TraceFloorsAlongZ(level);
            else
                TraceFloorsAlongX(level);
            if (RoofRunsFavourZ(level))
                TraceRoofsAlongZ(level);
            else
                TraceRoofsAlongX(level);
        }
    }

private:
    void EmitFloorTriangle(uint16_t a, uint16_t b, uint16_t c, uint8_t parity, uint16_t run)
    {
        EmitTriangle(kTraceFloor, a, b, c, parity, run);
    }
    void EmitRoofTriangle(uint16_t a, uint16_t b, uint16_t c, uint8_t parity, uint16_t run)
    {
        EmitTriangle(kTraceRoof, a, b, c, parity, run);
    }

    // Pass selection: not all at 254 goes to the first pass, any weight also to the second.
    void EmitTriangle(TraceKind kind, uint16_t a, uint16_t b, uint16_t c, uint8_t parity, uint16_t run)
    {
        if (a == kLandNoVertex || b == kLandNoVertex || c == kLandNoVertex) {
            ++m_S.DroppedTriangles;
            return;
        }
        const uint8_t wa = m_S.Alphas[a], wb = m_S.Alphas[b], wc = m_S.Alphas[c];
        const bool first = !(wa == 254 && wb == 254 && wc == 254);
        const bool second = wa != 0 || wb != 0 || wc != 0;
        const uint8_t* firstTable = kind == kTraceFloor ? m_T.Floor : kind == kTraceWall ? m_T.Wall : m_T.Roof;
        const uint8_t* secondTable = kind == kTraceFloor  ? m_T.SecondFloor
                                     : kind == kTraceWall ? m_T.SecondWall
                                                          : m_T.SecondRoof;
        if (first)
            Append(m_S.Strips, m_T.ShaderCount > 0 ? firstTable[run & 0xFF] : 0, a, b, c, parity);
        if (second)
            Append(m_S.SecondStrips, m_T.ShaderCount > 0 ? secondTable[run >> 8] : 0, a, b, c, parity);
    }

    void Append(std::vector<LandStrip>& strips, uint32_t shader, uint16_t a, uint16_t b, uint16_t c, uint8_t parity)
    {
        if (shader >= strips.size())
            shader = 0;
        if (!StripAppendTriangle(strips[shader], a, b, c, parity))
            ++m_S.DroppedTriangles;
    }

    uint8_t Case(int x, int z, int k) const { return uint8_t(m_S.GetCorner(x, z, k) & 0x0F); }

    bool InBounds(int x, int z, int d) const
    {
        const int X = int(m_S.XCells), Z = int(m_S.ZCells);
        switch (d) {
        case 0:
            return x >= 0 && x <= X - 1 && z >= 1 && z <= Z;
        case 1:
            return x >= 0 && x <= X - 1 && z >= 0 && z <= Z - 1;
        case 2:
            return x >= 1 && x <= X && z >= 0 && z <= Z - 1;
        default:
            return x >= 1 && x <= X && z >= 1 && z <= Z;
        }
    }

    bool& Visited(int x, int z, int d) { return m_Visited[x][z][d]; }

    // The point can start a contour leaving in d.
    bool CanStart(int x, int z, int d) { return InBounds(x, z, d) && !Visited(x, z, d); }

    void EmitWallStep(const TraceWallRecord& record, int x, int z, int k)
    {
        const int key = 343 + 324 * z + 18 * x + k;
        uint8_t parity = 0;
        for (uint32_t i = 0; i < record.Count; ++i) {
            const TraceWallTriangle& t = record.Triangles[i];
            auto wall = [&](int offset) {
                const int at = key + offset;
                return at >= 0 && at < int(kLandSlotCount) ? uint16_t(m_S.Slot[at] >> 16) : kLandNoVertex;
            };
            // The voxel offset names (x - 1, z), (x, z - 1) or (x - 1, z - 1).
            const int vx = x - ((-t.Voxel) & 1), vz = z - ((-t.Voxel) >= 32 ? 1 : 0);
            const uint16_t run = vx >= -1 && vz >= -1 && vx < 7 && vz < 7 ? m_S.GetRun(vx, k, vz) : 0;
            EmitTriangle(kTraceWall, wall(t.A), wall(t.B), wall(t.C), parity, run);
            parity = uint8_t(1 - parity);
        }
    }

    // The next point from the scan position (sx, sz) that can start a contour of level k, and the
    // direction it leaves in; false when none is left.
    bool FindNextContourStart(int& sx, int& sz, int k, int& d)
    {
        const int X = int(m_S.XCells), Z = int(m_S.ZCells);
        for (; sx <= X; ++sx, sz = 0)
            for (; sz <= Z; ++sz) {
                const uint8_t c = Case(sx, sz, k);
                if (c == 0 || c == 15)
                    continue;
                d = kTraceStart[c];
                if (CanStart(sx, sz, d))
                    return true;
                d = (d + 2) & 3;
                if ((c == 6 || c == 9) && CanStart(sx, sz, d))
                    return true;
            }
        return false;
    }

    // Back along the contour from (sx, sz) leaving in d to where it enters the chunk, or once round
    // (a closed contour then starts at the point after the found one).
    void WalkContourBack(int sx, int sz, int d, int k, int limit, int& firstX, int& firstZ, int& firstDir)
    {
        int px = sx, pz = sz, leave = d, steps = 0;
        for (;;) {
            const int arrive = (leave - kTraceTurn[Case(px, pz, k)] + 4) & 3;
            const int qx = px - kTraceStepX[arrive], qz = pz - kTraceStepZ[arrive];
            if (!InBounds(qx, qz, arrive)) {
                firstX = px, firstZ = pz, firstDir = arrive;
                return;
            }
            if ((qx == sx && qz == sz && arrive == d) || ++steps > limit) {
                firstX = sx + kTraceStepX[d], firstZ = sz + kTraceStepZ[d], firstDir = d;
                return;
            }
            px = qx, pz = qz, leave = arrive;
        }
    }

    void TraceWallContours(int k)
    {
        const int X = int(m_S.XCells), Z = int(m_S.ZCells);
        std::memset(m_Visited, 0, sizeof m_Visited);
        // A contour can pass every point in two directions at most.
        const int limit = 2 * (X + 1) * (Z + 1) + 4;
        int sx = 0, sz = 0, d = 0;
        while (FindNextContourStart(sx, sz, k, d)) {
            int firstX = sx, firstZ = sz, firstDir = d;
            WalkContourBack(sx, sz, d, k, limit, firstX, firstZ, firstDir);
            TraceContour(firstX, firstZ, firstDir, k, limit);
        }
    }

    void TraceContour(int x, int z, int d, int k, int limit)
    {
        const int fx = x, fz = z, fd = d;
        int t = kTraceTurn[Case(x, z, k)];
        EmitWallStep(kTraceWalls[d][t + 1].Start, x, z, k);
        d = (d + t + 4) & 3;
        Visited(x, z, d) = true;
        x += kTraceStepX[d], z += kTraceStepZ[d];
        for (int steps = 0;; ++steps) {
            t = kTraceTurn[Case(x, z, k)];
            if ((x == fx && z == fz && d == fd) || steps > limit)
                break;
            const int next = (d + t + 4) & 3;
            if (!InBounds(x, z, next))
                break;
            EmitWallStep(kTraceWalls[d][t + 1].Continue, x, z, k);
            d = next;
            Visited(x, z, d) = true;
            x += kTraceStepX[d], z += kTraceStepZ[d];
        }
        if (!(x == fx && z == fz))
            Visited(x, z, d) = true;
        EmitWallStep(kTraceWalls[d][t + 1].End, x, z, k);
    }

    // Floor (roof false) or roof faces of level k are walked along z when that makes fewer runs.
    bool RunsFavourZ(int k, bool roof) const
    {
        const int X = int(m_S.XCells), Z = int(m_S.ZCells);
        const int layer = roof ? k : k + 1;
        auto isFace = [&](int x, int z) {
            const uint8_t code = m_S.GetCorner(x, z, layer) & 0x11;
            return code == (roof ? 0x01 : 0x10);
        };
        int runsZ = 0, runsX = 0;
        for (int x = 0; x < X; ++x)
            for (int z = 0; z < Z; ++z)
                runsZ += isFace(x, z) && (z == 0 || !isFace(x, z - 1)) ? 1 : 0;
        for (int z = 0; z < Z; ++z)
            for (int x = 0; x < X; ++x)
                runsX += isFace(x, z) && (x == 0 || !isFace(x - 1, z)) ? 1 : 0;
        return runsZ < runsX;
    }
    bool FloorRunsFavourZ(int k) const { return RunsFavourZ(k, false); }
    bool RoofRunsFavourZ(int k) const { return RunsFavourZ(k, true); }

    // Two half-face sweeps over the level, in x columns (outer) along z.
    void SweepAlongZ(int k, bool roof)
    {
        const int X = int(m_S.XCells), Z = int(m_S.ZCells);
        for (int sweep = 0; sweep < 2; ++sweep)
            for (int x = 0; x < X; ++x)
                for (int z = 0; z < Z; ++z)
                    FlatCell(x, z, k, roof, true, sweep);
    }
    // Two half-face sweeps over the level, in z rows (outer) along x from the far end.
    void SweepAlongX(int k, bool roof)
    {
        const int X = int(m_S.XCells), Z = int(m_S.ZCells);
        for (int sweep = 0; sweep < 2; ++sweep)
            for (int z = 0; z < Z; ++z)
                for (int x = X - 1; x >= 0; --x)
                    FlatCell(x, z, k, roof, false, sweep);
    }
    void TraceFloorsAlongZ(int k) { SweepAlongZ(k, false); }
    void TraceFloorsAlongX(int k) { SweepAlongX(k, false); }
    void TraceRoofsAlongZ(int k) { SweepAlongZ(k, true); }
    void TraceRoofsAlongX(int k) { SweepAlongX(k, true); }

    void FlatCell(int x, int z, int k, bool roof, bool alongZ, int sweep)
    {
        const int layer = roof ? k : k + 1;
        const uint8_t mm = m_S.GetCorner(x, z, layer);
        const uint8_t face = mm & 0x11;
        const bool isFace = face == (roof ? 0x01 : 0x10);
        const bool isLedge = face == 0x11;
        if (!isFace && !isLedge)
            return;
        const int key = 343 + 324 * z + 18 * x + k + (roof ? 0 : 1);
        uint16_t P[9];
        for (int p = 0; p < 9; ++p)
            P[p] = uint16_t(m_S.Slot[key + 9 * (p % 3) + 162 * (p / 3)] & 0xFFFF);
        auto has = [&](int p) { return P[p] != kLandNoVertex; };
        const uint16_t run = m_S.GetRun(x, k, z);
        const uint8_t flip = roof ? 1 : 0;
        auto tri = [&](int a, int b, int c, uint8_t parity, uint16_t value) {
            if (!(has(a) && has(b) && has(c)))
                return;
            if (roof)
                EmitRoofTriangle(P[a], P[b], P[c], uint8_t(parity ^ flip), value);
            else
                EmitFloorTriangle(P[a], P[b], P[c], uint8_t(parity ^ flip), value);
        };
        if (isFace) {
            if (alongZ && sweep == 0) {
                if (has(0))
                    tri(0, 1, 3, 1, run);
                tri(1, 3, 4, 0, run);
                if (!has(6)) {
                    tri(3, 4, 7, 1, run);
                } else {
                    tri(3, 4, 6, 1, run);
                    tri(4, 6, 7, 0, run);
                }
            } else if (alongZ) {
                if (has(2))
                    tri(2, 1, 5, 0, run);
                tri(1, 5, 4, 1, run);
                if (!has(8)) {
                    tri(5, 4, 7, 0, run);
                } else {
                    tri(5, 4, 8, 0, run);
                    tri(4, 8, 7, 1, run);
                }
            } else if (sweep == 0) {
                if (has(2)) {
                    tri(5, 2, 4, 0, run);
                    tri(2, 4, 1, 1, run);
                } else {
                    tri(5, 4, 1, 1, run);
                }
                tri(4, 1, 3, 0, run);
                if (has(0))
                    tri(1, 3, 0, 1, run);
            } else {
                if (has(8)) {
                    tri(5, 8, 4, 1, run);
                    tri(8, 4, 7, 0, run);
                } else {
                    tri(5, 4, 7, 0, run);
                }
                tri(4, 7, 3, 1, run);
                if (has(6))
                    tri(7, 3, 6, 0, run);
            }
            return;
        }
        // Ledges: around a corner where only the voxel beyond the face stands.
        const uint8_t pm = m_S.GetCorner(x + 1, z, layer), mp = m_S.GetCorner(x, z + 1, layer);
        const uint8_t pp = m_S.GetCorner(x + 1, z + 1, layer);
        auto lone = [&](uint8_t code, uint8_t bit) {
            return roof ? (code & 0xF0) == uint8_t(bit << 4) : (code & 0x0F) == bit;
        };
        const uint16_t value = roof ? run : uint16_t(run & 0x7F7F);
        if (alongZ && sweep == 0) {
            if (lone(mm, 1))
                tri(0, 1, 3, 1, value);
            if (lone(mp, 4))
                tri(3, 6, 7, 0, value);
        } else if (alongZ) {
            if (lone(pm, 2))
                tri(2, 1, 5, 0, value);
            if (lone(pp, 8))
                tri(5, 8, 7, 1, value);
        } else if (sweep == 0) {
            if (lone(pm, 2))
                tri(5, 2, 1, 0, value);
            if (lone(mm, 1))
                tri(1, 3, 0, 1, value);
        } else {
            if (lone(pp, 8))
                tri(5, 8, 7, 1, value);
            if (lone(mp, 4))
                tri(7, 3, 6, 0, value);
        }
    }

    LandChunkSurface& m_S;
    const LandSurfaceTables& m_T;
    bool m_Visited[8][8][4] = {};
};

} // namespace

void TraceChunkStrips(LandChunkSurface& surface, const LandSurfaceTables& tables)
{
    StripTracer(surface, tables).TraceChunkStrips();
}
