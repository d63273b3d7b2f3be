// The contact normal of a land-frame hit (LandFramePseudoEntity::ComputeContactNormal): a small
// triangle on the surface the path crossed between the last free sample F and the first solid
// sample P, carried through the frame's heightmap, edge offsets, scale and rotation. Every
// triangle's normal points out of the solid voxel: a face's outward axis, the falloff surface
// upwards, a chamfer diagonally outwards.
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandPointTest.h"
#include "code/brantle/land/TrajectoryHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Grid coordinates far past any frame are clamped before they become integers.
constexpr float kGridLimit = 1.0e6f;

int32_t FloorToInt(float v)
{
    return int32_t(std::floor(std::clamp(v, -kGridLimit, kGridLimit)));
}

int32_t TruncToInt(float v)
{
    return int32_t(std::clamp(v, -kGridLimit, kGridLimit));
}

// Minus the velocity at the hit, or minus the acceleration, or up: the normal when the crossed
// surface cannot be told.
XVector3 AgainstMotion(const LandCollisionQuery& q)
{
    const XVector3& v = q.HitVelocity;
    if (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f)
        return -v;
    const XVector3& a = q.Acceleration;
    if (a.x != 0.0f || a.y != 0.0f || a.z != 0.0f)
        return -a;
    return {0.0f, 1.0f, 0.0f};
}

// The four heightmap samples around a cell (a column or row past the map takes the edge one).
struct CellHeights
{
    float H00 = 0, H10 = 0, H01 = 0, H11 = 0;
    float At(float x, float z) const
    {
        return (H00 * (1.0f - x) + H10 * x) * (1.0f - z) + (H01 * (1.0f - x) + H11 * x) * z;
    }
};

CellHeights ReadCellHeights(const LandPointTestFrame& test, int32_t cx, int32_t cz)
{
    CellHeights h;
    if (!test.HeightMap)
        return h;
    const int32_t xMax = int32_t(test.XSize), zMax = int32_t(test.ZSize);
    const uint32_t x0 = uint32_t(std::clamp(cx, 0, xMax)), x1 = uint32_t(std::clamp(cx + 1, 0, xMax));
    const uint32_t z0 = uint32_t(std::clamp(cz, 0, zMax)), z1 = uint32_t(std::clamp(cz + 1, 0, zMax));
    const uint32_t w = test.XSize + 1;
    h.H00 = test.Heights[x0 + w * z0];
    h.H10 = test.Heights[x1 + w * z0];
    h.H01 = test.Heights[x0 + w * z1];
    h.H11 = test.Heights[x1 + w * z1];
    return h;
}

// Neighbours of a voxel across its faces -x, +x, -y, +y, -z, +z.
constexpr int32_t kFaceOffset[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};

struct Triangle
{
    XVector3 A, B, C;
    bool WrapHeight;
};

// The triangle on the solid voxel's face towards the chosen cell, in the chosen cell's
// coordinates; face = the first axis on which they differ (0 x, 1 y, 2 z), larger = the chosen
// cell lies on the larger side.
Triangle FaceTriangle(int axis, bool larger, float gx, float gy, float gz)
{
    switch (axis * 2 + (larger ? 1 : 0)) {
    case 1: // larger x
        return {{0.0f, gy, gz}, {0.0f, gy, gz + 0.1f}, {0.0f, gy - 0.1f, gz}, true};
    case 0: // smaller x
        return {{1.0f, gy, gz}, {1.0f, gy, gz - 0.1f}, {1.0f, gy - 0.1f, gz}, true};
    case 3: // larger y
        return {{gx, 0.0f, gz}, {gx + 0.1f, 0.0f, gz}, {gx, 0.0f, gz - 0.1f}, false};
    case 2: // smaller y
        return {{gx, 1.0f, gz}, {gx - 0.1f, 1.0f, gz}, {gx, 1.0f, gz - 0.1f}, false};
    case 5: // larger z
        return {{gx, gy, 0.0f}, {gx - 0.1f, gy, 0.0f}, {gx, gy - 0.1f, 0.0f}, true};
    default: // smaller z
        return {{gx, gy, 1.0f}, {gx + 0.1f, gy, 1.0f}, {gx, gy - 0.1f, 1.0f}, true};
    }
}

// A chamfer's triangle at corner (0, 0), (1, 0), (0, 1) or (1, 1) of the top face.
Triangle ChamferTriangle(uint8_t chamfer, float gx, float gy, float gz)
{
    static constexpr float kSide[4][2] = {{-0.1f, 0.1f}, {-0.1f, -0.1f}, {0.1f, 0.1f}, {0.1f, -0.1f}};
    const XVector3 a = {gx, gy, gz};
    const float* side = kSide[chamfer - 1];
    return {a, {gx + side[0], gy, gz + side[1]}, {gx, gy + 0.1f, gz}, true};
}

// A triangle point of the chosen cell, carried through the edge offsets of level l (its height
// being the fraction).
XVector3 CarryThroughEdges(const LandPointTestFrame& test, uint32_t level, XVector3 p)
{
    if (!test.EdgeOffsets)
        return p;
    const float f = p.y;
    const ZnVector2f& l0 = test.Edge1[level];
    const ZnVector2f& l1 = test.Edge1[level + 1];
    const ZnVector2f& e0 = test.Edge2[level];
    const ZnVector2f& e1 = test.Edge2[level + 1];
    const float lowX = l0.x * (1.0f - f) + l1.x * f, lowZ = l0.y * (1.0f - f) + l1.y * f;
    const float highX = e0.x * (1.0f - f) + e1.x * f, highZ = e0.y * (1.0f - f) + e1.y * f;
    p.x = p.x + lowX + p.x * (highX - lowX) * test.InvXSize;
    p.z = p.z + lowZ + p.z * (highZ - lowZ) * test.InvZSize;
    return p;
}

} // namespace

void LandFramePseudoEntity::ComputeContactNormal() const
{
    LandCollisionQuery& q = gLandCollisionQuery;
    LandPointTestFrame test;
    const LandFrame* frame = GetFrame();
    if (frame == nullptr || !test.Load(*this) || !IsFiniteVector(q.FreeGridPosition) ||
        !IsFiniteVector(q.SolidGridPosition) ||
        !(frame->m_Scale.x > 0.0f && frame->m_Scale.y > 0.0f && frame->m_Scale.z > 0.0f)) {
        q.SetNormal(AgainstMotion(q));
        return;
    }
    // The solid voxel; a record that does not fit this frame (the frame changed since) gets the
    // normal against the motion.
    const XVector3& p = q.SolidGridPosition;
    const int32_t px = TruncToInt(p.x), py = TruncToInt(p.y), pz = TruncToInt(p.z);
    if (px < 0 || py < 0 || pz < 0 || uint32_t(px) >= test.XSize || uint32_t(py) >= test.YSize ||
        uint32_t(pz) >= test.ZSize) {
        q.SetNormal(AgainstMotion(q));
        return;
    }

    // The free cell, with F's height taken down to the heightmap (the sweep already did so where
    // F lay over the frame's columns) and its level with the heightmap included.
    XVector3 free = q.FreeGridPosition;
    const int32_t cx = FloorToInt(free.x), cz = FloorToInt(free.z);
    const float gx = free.x - float(cx), gz = free.z - float(cz);
    const CellHeights heights = ReadCellHeights(test, cx, cz);
    const float heightHere = heights.At(gx, gz);
    const bool overColumns = free.x >= 0.0f && free.z >= 0.0f && free.x < test.XSizeF && free.z < test.ZSizeF;
    const float fullHeight = overColumns ? free.y + heightHere : free.y;
    if (!overColumns)
        free.y -= heightHere;
    const uint32_t level = uint32_t(std::clamp(TruncToInt(fullHeight), 0, int32_t(test.YSize) - 1));
    const int32_t cy = FloorToInt(free.y);
    const float gy = free.y - float(cy);
    const int64_t apart = std::llabs(int64_t(px) - cx) + std::llabs(int64_t(py) - cy) + std::llabs(int64_t(pz) - cz);

    Triangle triangle;
    int32_t chosen[3] = {cx, cy, cz};
    float faceParameter[6] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    bool chooseFace = false;
    if (apart == 0) {
        // F and P in one voxel: where the shape cut F off, or which face F is nearest.
        const bool inside = test.PointInVoxelShape(uint32_t(px), uint32_t(py), uint32_t(pz), gx, gy, gz);
        if (!inside && test.Chamfer != 0) {
            triangle = ChamferTriangle(test.Chamfer, gx, gy, gz);
        } else if (!inside) {
            triangle = {{gx, test.SurfaceHeight, gz},
                        {gx + 0.1f, test.PatchHeight(gx + 0.1f, gz), gz},
                        {gx, test.PatchHeight(gx, gz - 0.1f), gz - 0.1f},
                        false};
        } else {
            const float distances[6] = {gx, 1.0f - gx, gy, 1.0f - gy, gz, 1.0f - gz};
            std::copy(distances, distances + 6, faceParameter);
            chooseFace = true;
        }
    } else if (apart >= 2) {
        // Where the ray from F towards P leaves F's cell on each axis, as the solid voxel's faces.
        const XVector3 r = p - q.FreeGridPosition;
        const float g[3] = {gx, gy, gz}, d[3] = {r.x, r.y, r.z};
        for (int axis = 0; axis < 3; ++axis) {
            if (d[axis] < 0.0f)
                faceParameter[2 * axis + 1] = -g[axis] / d[axis];
            else if (d[axis] > 0.0f)
                faceParameter[2 * axis] = (1.0f - g[axis]) / d[axis];
        }
        chooseFace = true;
    }
    if (chooseFace) {
        int best = -1;
        for (int face = 0; face < 6; ++face) {
            // A face against another solid voxel is no surface.
            if (faceParameter[face] > 0.0f &&
                test.IsSolid(uint32_t(px + kFaceOffset[face][0]), uint32_t(py + kFaceOffset[face][1]),
                             uint32_t(pz + kFaceOffset[face][2])))
                faceParameter[face] = -1.0f;
            if (faceParameter[face] >= 0.0f && faceParameter[face] < 2.0f &&
                (best < 0 || faceParameter[face] < faceParameter[best]))
                best = face;
        }
        if (best >= 0) {
            chosen[0] = px + kFaceOffset[best][0];
            chosen[1] = py + kFaceOffset[best][1];
            chosen[2] = pz + kFaceOffset[best][2];
        }
    }
    if (chooseFace || apart == 1) {
        const int32_t solid[3] = {px, py, pz};
        int axis = 0;
        while (axis < 3 && chosen[axis] == solid[axis])
            ++axis;
        if (axis == 3) {
            // F inside the shape with every face against solid land.
            q.SetNormal(AgainstMotion(q));
            return;
        }
        triangle = FaceTriangle(axis, chosen[axis] > solid[axis], gx, gy, gz);
    }

    // Heights over the free cell's heightmap; a face triangle moves by whole voxel heights until
    // A lies in [0, 1), so the heights stay fractions above level l.
    XVector3* points[3] = {&triangle.A, &triangle.B, &triangle.C};
    for (XVector3* point : points)
        point->y += heights.At(point->x, point->z);
    if (triangle.WrapHeight) {
        const float shift = std::floor(std::clamp(triangle.A.y, -kGridLimit, kGridLimit));
        for (XVector3* point : points)
            point->y -= shift;
    }
    for (XVector3* point : points) {
        point->x += float(chosen[0]);
        point->z += float(chosen[2]);
        *point = CarryThroughEdges(test, level, *point);
    }
    const XVector3 local = XVector3::Cross(triangle.B - triangle.A, triangle.C - triangle.A);
    const XVector3 scaled = {local.x / frame->m_Scale.x, local.y / frame->m_Scale.y, local.z / frame->m_Scale.z};
    const auto& m = frame->m_AccumulatedMatrixNoScale.R.m;
    const XVector3 world = {scaled.x * m[0][0] + scaled.y * m[1][0] + scaled.z * m[2][0],
                            scaled.x * m[0][1] + scaled.y * m[1][1] + scaled.z * m[2][1],
                            scaled.x * m[0][2] + scaled.y * m[1][2] + scaled.z * m[2][2]};
    q.SetNormal(IsFiniteVector(world) && world.LengthSquared() > 0.0f ? world : AgainstMotion(q));
}
