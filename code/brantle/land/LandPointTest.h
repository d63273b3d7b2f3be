#pragma once
// The exact point test of the land sweeps: whether a point of a frame's grid space lies inside
// the frame's land of smoothed voxels. A sweep copies the frame's sizes, flags and array starts
// into a LandPointTestFrame once (Load) and tests every sample against it; the test allocates
// nothing and touches no reference count.
//
// Grid space: the frame's local space plus its CentreOffset, so that the undeformed voxel
// (x, y, z) fills [x, x + 1) x [y, y + 1) x [z, z + 1). The point test undoes the edge offsets
// (x and z) and the heightmap (y) in place; what it leaves is the "corrected" point the sweeps
// store.
//
// A solid voxel's shape: a box whose vertical edges are chamfered where no other solid voxel
// meets its top corner, and, in frames with EdgeFalloff, whose top falls off towards exposed
// corners (heights from the classes of the four top corner masks).
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/land/LandTypes.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class LandFramePseudoEntity;

struct LandPointTestFrame
{
    const uint32_t* Columns = nullptr; // presence columns, index x + XSize z
    const uint8_t* Corners = nullptr;  // corner masks, index (z (XSize + 1) + x)(YSize + 1) + y
    const ZnVector2f* Edge1 = nullptr; // YSize + 1 entries each
    const ZnVector2f* Edge2 = nullptr;
    const float* Heights = nullptr; // (XSize + 1)(ZSize + 1), index x + (XSize + 1) z
    uint32_t XSize = 0, YSize = 0, ZSize = 0;
    float XSizeF = 0, YSizeF = 0, ZSizeF = 0;
    float InvXSize = 0, InvZSize = 0;
    bool EdgeOffsets = false;
    bool HeightMap = false;
    bool Falloff = false;

    // The voxel of the last point found inside.
    uint32_t VoxelX = 0, VoxelY = 0, VoxelZ = 0;
    // What the last shape test saw: the chamfer that cut the point off (0 none, 1 at corner
    // (0, 0), 2 at (1, 0), 3 at (0, 1), 4 at (1, 1)), and the falloff patch: the quarter of the
    // top face holding the point (its low corner and its four corner heights, low x low z, high
    // x low z, low x high z, high x high z) and the surface height found there.
    uint8_t Chamfer = 0;
    float PatchX = 0, PatchZ = 0;
    float Patch[4] = {1, 1, 1, 1};
    float SurfaceHeight = 1;

    // Takes the frame's arrays; false (and nothing is inside) when they do not fit its sizes.
    bool Load(const LandFramePseudoEntity& frame);
    bool IsSolid(uint32_t x, uint32_t y, uint32_t z) const
    {
        return x < XSize && z < ZSize && y < YSize && ((Columns[x + XSize * z] >> y) & 1u) != 0;
    }
    // The bilinear heightmap value at fractions (fx, fz) of the cell whose low corner is the
    // sample (x, z); both must be below the sizes.
    float CellHeight(uint32_t x, uint32_t z, float fx, float fz) const
    {
        const uint32_t w = XSize + 1;
        const float* h = Heights + x + w * z;
        return (h[0] * (1.0f - fx) + h[1] * fx) * (1.0f - fz) + (h[w] * (1.0f - fx) + h[w + 1] * fx) * fz;
    }
    // Edge-offset correction of x and z at height y (Part of the point test, also the coarse one).
    void UndoEdgeOffsets(XVector3& p) const;
    // True when p lies inside; p is corrected in place and an inside voxel remembered.
    bool PointInLand(XVector3& p);
    // True when the fractional position (fx, fy, fz) lies inside the shape of the solid voxel.
    bool PointInVoxelShape(uint32_t x, uint32_t y, uint32_t z, float fx, float fy, float fz);
    // The falloff surface height of the last shape test's quarter patch at (fx, fz), extended
    // past the quarter's edges.
    float PatchHeight(float fx, float fz) const
    {
        const float u = 2.0f * (fx - PatchX), v = 2.0f * (fz - PatchZ);
        return (Patch[0] * (1.0f - u) + Patch[1] * u) * (1.0f - v) + (Patch[2] * (1.0f - u) + Patch[3] * u) * v;
    }
    // The voxel of the coarse segment sweep's test: p corrected in place as by PointInLand; false
    // when it lies outside the frame's columns or levels, a point up to one voxel below the frame
    // counting as its lowest level. Presence decides, without the voxel shapes.
    bool CoarseVoxel(XVector3& p, uint32_t* x, uint32_t* y, uint32_t* z) const;
};

namespace LandVoxelShape {

// Class of a corner mask: 7 when voxels meet the corner from above and below, else how many do.
constexpr uint8_t MaskClass(uint32_t mask)
{
    if ((mask & 0x0F) != 0 && (mask & 0xF0) != 0)
        return 7;
    uint8_t count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}
struct ClassTable
{
    uint8_t Class[256];
    constexpr ClassTable() : Class()
    {
        for (uint32_t m = 0; m < 256; ++m)
            Class[m] = MaskClass(m);
    }
};
inline constexpr ClassTable kClasses;
// Surface heights, as fractions of the voxel height: at a corner by its class, at an edge
// midpoint by the sum of its two corners' classes, at the centre by half the sum of all four.
inline constexpr float kCornerHeight[8] = {0.0f, 0.6f, 0.75f, 0.95f, 1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kEdgeHeight[15] = {0.0f, 0.0f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 0.97f,
                                          1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

} // namespace LandVoxelShape

inline bool LandPointTestFrame::PointInVoxelShape(uint32_t x, uint32_t y, uint32_t z, float fx, float fy, float fz)
{
    // The four corner masks of the voxel's top corner layer.
    const uint32_t stride = YSize + 1;
    const uint32_t row = (XSize + 1) * stride;
    const uint8_t* corner = Corners + (z * (XSize + 1) + x) * stride + y + 1;
    const uint32_t m00 = corner[0], m10 = corner[stride], m01 = corner[row], m11 = corner[row + stride];
    // A corner that no solid voxel but this one and the one above touches is cut off diagonally.
    Chamfer = 0;
    if (fx + fz < 0.5f) {
        if ((m00 & 0xEE) == 0)
            Chamfer = 1;
    } else if (fx - fz > 0.5f) {
        if ((m10 & 0xDD) == 0)
            Chamfer = 2;
    } else if (fz - fx > 0.5f) {
        if ((m01 & 0xBB) == 0)
            Chamfer = 3;
    } else if (fx + fz > 1.5f) {
        if ((m11 & 0x77) == 0)
            Chamfer = 4;
    }
    if (Chamfer != 0)
        return false;
    if (!Falloff)
        return true;
    using namespace LandVoxelShape;
    const uint32_t k00 = kClasses.Class[m00], k10 = kClasses.Class[m10];
    const uint32_t k01 = kClasses.Class[m01], k11 = kClasses.Class[m11];
    const float centre = kEdgeHeight[(k00 + k10 + k01 + k11) / 2];
    // The quarter of the top face that holds the point: a voxel corner, two edge midpoints and
    // the centre.
    const bool highX = !(fx < 0.5f), highZ = !(fz < 0.5f);
    PatchX = highX ? 0.5f : 0.0f;
    PatchZ = highZ ? 0.5f : 0.0f;
    if (!highX && !highZ) {
        Patch[0] = kCornerHeight[k00], Patch[1] = kEdgeHeight[k00 + k10], Patch[2] = kEdgeHeight[k00 + k01],
        Patch[3] = centre;
    } else if (highX && !highZ) {
        Patch[0] = kEdgeHeight[k00 + k10], Patch[1] = kCornerHeight[k10], Patch[2] = centre,
        Patch[3] = kEdgeHeight[k10 + k11];
    } else if (!highX) {
        Patch[0] = kEdgeHeight[k00 + k01], Patch[1] = centre, Patch[2] = kCornerHeight[k01],
        Patch[3] = kEdgeHeight[k01 + k11];
    } else {
        Patch[0] = centre, Patch[1] = kEdgeHeight[k10 + k11], Patch[2] = kEdgeHeight[k01 + k11],
        Patch[3] = kCornerHeight[k11];
    }
    SurfaceHeight = PatchHeight(fx, fz);
    return fy <= SurfaceHeight;
}

[[gnu::always_inline]] inline void LandPointTestFrame::UndoEdgeOffsets(XVector3& p) const
{
    // The level's offsets, extended past the top and bottom levels.
    const float top = float(YSize - 1);
    const float level = p.y >= 0.0f ? (p.y < top ? float(int32_t(p.y)) : top) : 0.0f;
    const uint32_t g = uint32_t(level);
    const float f = p.y - level;
    const float lowX = Edge1[g].x * (1.0f - f) + Edge1[g + 1].x * f;
    const float lowZ = Edge1[g].y * (1.0f - f) + Edge1[g + 1].y * f;
    const float highX = Edge2[g].x * (1.0f - f) + Edge2[g + 1].x * f;
    const float highZ = Edge2[g].y * (1.0f - f) + Edge2[g + 1].y * f;
    p.x = (p.x - lowX) / ((highX - lowX) * InvXSize + 1.0f);
    p.z = (p.z - lowZ) / ((highZ - lowZ) * InvZSize + 1.0f);
}

// Inlined, with the edge offsets, into the sample loops: a sample that misses costs no call and
// the frame's fields stay in registers.
[[gnu::always_inline]] inline bool LandPointTestFrame::PointInLand(XVector3& p)
{
    if (EdgeOffsets)
        UndoEdgeOffsets(p);
    // Written so that a NaN is outside too.
    if (!(p.x >= 0.0f && p.z >= 0.0f && p.x < XSizeF && p.z < ZSizeF))
        return false;
    const uint32_t ix = uint32_t(p.x), iz = uint32_t(p.z);
    const float fx = p.x - float(ix), fz = p.z - float(iz);
    if (HeightMap)
        p.y -= CellHeight(ix, iz, fx, fz);
    if (!(p.y >= 0.0f && p.y < YSizeF))
        return false;
    const uint32_t iy = uint32_t(p.y);
    if (((Columns[ix + XSize * iz] >> iy) & 1u) == 0)
        return false;
    if (!PointInVoxelShape(ix, iy, iz, fx, p.y - float(iy), fz))
        return false;
    VoxelX = ix;
    VoxelY = iy;
    VoxelZ = iz;
    return true;
}
