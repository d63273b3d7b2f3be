/*
 * Prepares a frame for point sampling and maps points to voxels without looking at voxel shapes.
 * Load checks the array sizes once, so the samples can index without bounds checks. It borrows the
 * frame's arrays, which must outlive the test and stay unresized.
 */
#include "code/brantle/land/LandPointTest.h"

#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/VoxelColumnGrid.h"

bool LandPointTestFrame::Load(const LandFramePseudoEntity& handle)
{
    Columns = nullptr;
    const LandFrame* frame = handle.GetFrame();
    if (frame == nullptr)
        return false;
    const LandFrame& f = *frame;
    const uint32_t x = f.m_XSize, y = f.m_YSize, z = f.m_ZSize;
    if (x < 1 || y < 1 || z < 1 || x > kMaxFrameSize || y > kMaxFrameSize || z > kMaxFrameSize)
        return false;
    const VoxelColumnGrid grid(f.m_BitArray);
    // There is one more corner than voxels along each axis: a 2 x 3 x 4 frame needs 3 x 4 x 5 = 60
    // masks.
    if (!grid.IsValid() || grid.GetWidth() != x || grid.GetDepth() != z ||
        f.m_CornerUsageCache.GetCount() != (x + 1) * (y + 1) * (z + 1))
        return false;
    EdgeOffsets = (handle.GetFlags() & kLandFrameEdgeOffsets) != 0;
    HeightMap = (handle.GetFlags() & kLandFrameHeightMap) != 0;
    // UndoEdgeOffsets blends entries g and g + 1, with g at most y - 1, hence y + 1 entries.
    if (EdgeOffsets && (f.m_EdgeOffset1.GetCount() != y + 1 || f.m_EdgeOffset2.GetCount() != y + 1))
        return false;
    if (HeightMap && f.m_HeightMap.GetCount() != (x + 1) * (z + 1))
        return false;
    // The first column sits after the grid's three header words.
    Columns = f.m_BitArray.GetData() + VoxelColumnGrid::kHeaderWords;
    Corners = f.m_CornerUsageCache.GetData();
    Edge1 = f.m_EdgeOffset1.GetData();
    Edge2 = f.m_EdgeOffset2.GetData();
    Heights = f.m_HeightMap.GetData();
    XSize = x;
    YSize = y;
    ZSize = z;
    XSizeF = float(x);
    YSizeF = float(y);
    ZSizeF = float(z);
    InvXSize = 1.0f / XSizeF;
    InvZSize = 1.0f / ZSizeF;
    Falloff = f.m_EdgeFalloff != 0;
    return true;
}

bool LandPointTestFrame::CoarseVoxel(XVector3& p, uint32_t* x, uint32_t* y, uint32_t* z) const
{
    if (EdgeOffsets)
        UndoEdgeOffsets(p);
    if (!(p.x >= 0.0f && p.z >= 0.0f && p.x < XSizeF && p.z < ZSizeF))
        return false;
    const uint32_t ix = uint32_t(p.x), iz = uint32_t(p.z);
    // Must follow the range test, as ix and iz index the samples. A y of 5.25 over a height of 2.5
    // becomes 2.75, level 2.
    if (HeightMap)
        p.y -= CellHeight(ix, iz, p.x - float(ix), p.z - float(iz));
    // Truncation toward zero puts (-1, 0) on level 0.
    if (!(p.y > -1.0f && p.y < YSizeF))
        return false;
    *x = ix;
    *y = p.y > 0.0f ? uint32_t(p.y) : 0;
    *z = iz;
    return true;
}
