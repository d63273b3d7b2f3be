/*
 * Places a voxel land frame in the world and keeps the data derived from its voxels in step as
 * they are removed. Attach adopts a frame, checks it before changing anything, sets the transforms
 * and then builds corner masks, voxel presence, chunk spheres and the rebuild queue. ClearVoxel
 * turns a VoxelId into grid coordinates, clears one bit in the column words, then refreshes the
 * corner masks and queues chunks for rebuild and relight. Grid positions gain height and edge
 * displacements and lose the centre offset before m_Transform takes them to the world. The land
 * offset, placement settings and shadow tables come from the shared LandscapeState.
 */
#include "code/brantle/land/LandFramePseudoEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/LandDebris.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandMeshBuilder.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/RunLengthCursor.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "code/brantle/land/VoxelPresenceTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Debris of a removed voxel leaves upwards at this speed (units per millisecond).
const XVector3 kDebrisVelocity = {0.0f, 0.07f, 0.0f};

// The affine inverse without a report: a frame of zero scale keeps an identity inverse.
void InvertQuietly(const XMatrix43& m, XMatrix43& out)
{
    XMatrix3 inverse;
    if (!XMatrix3::InvertQuiet(m.R, inverse)) {
        out = XMatrix43::Identity;
        return;
    }
    out.R = inverse;
    // Points are row vectors (p * R + T), so the inverse translation is -T * inverse(R). It is
    // gathered in a local and stored last because m.T is still being read.
    XVector3 t;
    t.x = -(m.T.x * inverse.m[0][0] + m.T.y * inverse.m[1][0] + m.T.z * inverse.m[2][0]);
    t.y = -(m.T.x * inverse.m[0][1] + m.T.y * inverse.m[1][1] + m.T.z * inverse.m[2][1]);
    t.z = -(m.T.x * inverse.m[0][2] + m.T.y * inverse.m[1][2] + m.T.z * inverse.m[2][2]);
    out.T = t;
}

// Works only on a box that starts inside out, such as 1e6 / -1e6: the first point then replaces
// both ends, and later points can only push them apart.
void Widen(XVector3& minimum, XVector3& maximum, const XVector3& p)
{
    minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
    maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
}

} // namespace

LandFramePseudoEntity::LandFramePseudoEntity() = default;

LandFramePseudoEntity::~LandFramePseudoEntity()
{
    Destroy();
}

void LandFramePseudoEntity::CreateFrame()
{
    SetActive(false);
    m_Frame = ZefPtr<PC_LandFrame>(static_cast<PC_LandFrame*>(PC_LandFrame::sClass.CreateInstance()));
    // The other flags, the index, the first VoxelId and the decorations carry over to the new
    // frame.
    m_Flags = uint8_t(m_Flags & ~kLandFrameSlippy);
}

void LandFramePseudoEntity::Destroy()
{
    // Decorations go while the frame is still held; the index, first VoxelId and flags stay as
    // they were.
    DeleteDetails();
    m_Frame = ZefPtr<PC_LandFrame>();
}

void LandFramePseudoEntity::DeleteDetails()
{
    // Each decoration leaves the landscape's lists before it goes.
    while (!m_Details.empty())
        m_Details.pop_back();
}

void LandFramePseudoEntity::SetParentTransform(const XMatrix43& parent)
{
    // Needs a frame. Local comes before parent in the product, and the inverse is taken from the
    // finished m_Transform, so it has to be computed last. The no-scale matrix is kept apart and
    // has no stored inverse here.
    LandFrame& f = *m_Frame;
    f.m_Transform.Multiply(f.m_LocalMatrix, parent);
    f.m_AccumulatedMatrixNoScale.Multiply(f.m_LocalMatrixNoScale, parent);
    InvertQuietly(f.m_Transform, f.m_InvTransform);
}

XVector3 LandFramePseudoEntity::DisplacedPoint(float x, float height, float z) const
{
    // The low (x = 0, z = 0) and high (x = XSize, z = ZSize) faces are displaced per height level;
    // between levels the displacement is interpolated.
    const LandFrame& f = *m_Frame;
    // A frame that never loaded has no levels to displace.
    if (f.m_YSize == 0 || f.m_XSize == 0 || f.m_ZSize == 0 || f.m_EdgeOffset1.GetCount() <= f.m_YSize ||
        f.m_EdgeOffset2.GetCount() <= f.m_YSize)
        return {0.0f, 0.0f, 0.0f};
    // Clamping to YSize - 1 keeps g + 1 inside the YSize + 1 offset entries. The fraction is not
    // clamped: with YSize 8, height 8 gives level 7 and fraction 1, which is exactly entry 8,
    // while a height of 9 gives fraction 2 and extrapolates.
    const float level = std::clamp(std::trunc(height), 0.0f, float(f.m_YSize - 1));
    const uint32_t g = uint32_t(level);
    const float fraction = height - level;
    const ZnVector2f* low = f.m_EdgeOffset1.GetData();
    const ZnVector2f* high = f.m_EdgeOffset2.GetData();
    // The second component of an edge offset is the displacement along z, not y.
    const float lowX = low[g].x * (1.0f - fraction) + low[g + 1].x * fraction;
    const float lowZ = low[g].y * (1.0f - fraction) + low[g + 1].y * fraction;
    const float highX = high[g].x * (1.0f - fraction) + high[g + 1].x * fraction;
    const float highZ = high[g].y * (1.0f - fraction) + high[g + 1].y * fraction;
    // The displacement is blended linearly from the low face to the high one. With XSize 10, lowX
    // 1 and highX 3, x = 5 becomes 1 + 5 + 5 * 2 / 10 = 7, before the centre offset is taken off.
    return {lowX + x + x * (highX - lowX) / float(f.m_XSize) - f.m_CentreOffset.x, height - f.m_CentreOffset.y,
            lowZ + z + z * (highZ - lowZ) / float(f.m_ZSize) - f.m_CentreOffset.z};
}

XVector3 LandFramePseudoEntity::GetVoxelCentre(uint32_t x, uint32_t y, uint32_t z) const
{
    const LandFrame& f = *m_Frame;
    float height = float(y) + 0.5f;
    // Heights are stored per voxel corner, hence one more sample than voxels on each axis. With a
    // map of another size the voxel keeps its plain height of y + 0.5.
    if (x < f.m_XSize && z < f.m_ZSize && f.m_HeightMap.GetCount() == uint32_t(f.m_XSize + 1) * (f.m_ZSize + 1)) {
        const float* h = f.m_HeightMap.GetData();
        const uint32_t w = f.m_HeightMapXSize;
        // Adds the mean of the voxel's four corner heights: y = 3 with corners 0, 0, 1 and 1 gives
        // 3.5 + 0.5 = 4.
        height += (h[x + w * z] + h[x + 1 + w * z] + h[x + w * (z + 1)] + h[x + 1 + w * (z + 1)]) * 0.25f;
    }
    return DisplacedPoint(float(x) + 0.5f, height, float(z) + 0.5f);
}

bool LandFramePseudoEntity::GetVoxelCoordinates(VoxelId voxel, uint32_t* x, uint32_t* y, uint32_t* z) const
{
    if (!m_Frame)
        return false;
    const LandFrame& f = *m_Frame;
    // Ids run up y first, then x, then z. The 16-bit cast makes an id below the base wrap to a
    // large number, which the count check refuses. With base 100, YSize 4 and XSize 3, id 118 is
    // local 18, so y = 2, x = 4 % 3 = 1 and z = 4 / 3 = 1. The outputs are written only on
    // success.
    const uint32_t local = uint16_t(voxel - m_BaseVoxelId);
    if (f.m_YSize == 0 || f.m_XSize == 0 || local >= f.GetVoxelCount())
        return false;
    *y = local % f.m_YSize;
    *x = (local / f.m_YSize) % f.m_XSize;
    *z = local / f.m_YSize / f.m_XSize;
    return true;
}

uint16_t LandFramePseudoEntity::GetVoxelMaterial(VoxelId voxel) const
{
    uint32_t x, y, z;
    if (!GetVoxelCoordinates(voxel, &x, &y, &z))
        return 0;
    // The runs are searched by RunPosition and not by VoxelId, which is why the id is decoded
    // first. The whole value is returned here, whereas ClearVoxel keeps only its low six bits.
    const MFieldArray<uint32_t>& runs = m_Frame->m_RLEVoxelData;
    return LookupRunValue(runs.GetData(), runs.GetCount(), RunPosition(x, y, z));
}

void LandFramePseudoEntity::GetWorldBounds(XVector3* minimum, XVector3* maximum) const
{
    *minimum = {1e6f, 1e6f, 1e6f};
    *maximum = {-1e6f, -1e6f, -1e6f};
    if (!m_Frame)
        return;
    const LandFrame& f = *m_Frame;
    // The stored bounds are in grid space; taking off the centre offset brings them into the local
    // space that m_Transform expects.
    const XVector3 low = f.m_MinBounds - f.m_CentreOffset;
    const XVector3 high = f.m_MaxBounds - f.m_CentreOffset;
    // All eight corners are needed because a rotation can make any of them the extreme one. The
    // bits of k choose the high side of x, y and z: k = 5 is high x, low y, high z.
    for (int k = 0; k < 8; ++k) {
        XVector3 corner = {(k & 1) ? high.x : low.x, (k & 2) ? high.y : low.y, (k & 4) ? high.z : low.z};
        corner.TransformPoint(corner, f.m_Transform);
        Widen(*minimum, *maximum, corner);
    }
}

void LandFramePseudoEntity::ShiftBoundByLandOffset()
{
    if (!m_Frame)
        return;
    // Adds to the centre already there, so each call shifts it again. Only the frame's own sphere
    // moves; ComputeChunkSpheres applies the offset to the chunk spheres itself.
    const XVector3& offset = GetLandscapeState().LandOffset;
    m_Frame->m_Bounds.Centre.x += offset.x;
    m_Frame->m_Bounds.Centre.y += offset.y;
    m_Frame->m_Bounds.Centre.z += offset.z;
}

PC_LandChunk* LandFramePseudoEntity::GetChunk(uint32_t childIndex) const
{
    if (!m_Frame || childIndex >= m_Frame->GetChildCount())
        return nullptr;
    XNode* child = m_Frame->GetChild(childIndex);
    // A child of another class gives null, so callers looping over child indices must skip nulls.
    return child != nullptr && child->GetClass()->IsDerivedFrom(&PC_LandChunk::sClass)
               ? static_cast<PC_LandChunk*>(child)
               : nullptr;
}

PC_LandChunk* LandFramePseudoEntity::GetChunk(uint32_t cx, uint32_t cy, uint32_t cz) const
{
    // Each axis is checked on its own before the three are folded into one index. A negative
    // coordinate cast to unsigned is refused here too.
    if (!m_Frame || cx >= m_Frame->m_XChildDim || cy >= m_Frame->m_YChildDim || cz >= m_Frame->m_ZChildDim)
        return nullptr;
    return GetChunk(m_Frame->ChunkIndex(cx, cy, cz));
}

void LandFramePseudoEntity::ComputeChunkSpheres()
{
    if (!m_Frame)
        return;
    const LandFrame& f = *m_Frame;
    const XVector3& offset = GetLandscapeState().LandOffset;
    const uint32_t sizes[3] = {f.m_XSize, f.m_YSize, f.m_ZSize};
    for (uint32_t cz = 0; cz < f.m_ZChildDim; ++cz)
        for (uint32_t cx = 0; cx < f.m_XChildDim; ++cx)
            for (uint32_t cy = 0; cy < f.m_YChildDim; ++cy) {
                PC_LandChunk* chunk = GetChunk(cx, cy, cz);
                if (chunk == nullptr)
                    continue;
                const uint32_t index[3] = {cx, cy, cz};
                uint32_t extent[3];
                // The last chunk on an axis may be cut short: an axis of two and a half chunks
                // gives its third chunk half the extent. The child dimensions must match the voxel
                // size, since the subtraction is unsigned.
                for (int a = 0; a < 3; ++a)
                    extent[a] = std::min(kChunkSize, sizes[a] - kChunkSize * index[a]);
                XVector3 corners[8];
                XVector3 centre = {0, 0, 0};
                for (int k = 0; k < 8; ++k) {
                    // Corner bits: x fastest, then z, then y.
                    const uint32_t x = kChunkSize * cx + extent[0] * uint32_t(k & 1);
                    const uint32_t z = kChunkSize * cz + extent[2] * uint32_t((k >> 1) & 1);
                    const uint32_t y = kChunkSize * cy + extent[1] * uint32_t((k >> 2) & 1);
                    // Corners on the high faces have x = XSize or z = ZSize, which the per-corner
                    // heightmap covers. A sample past its end counts as height 0.
                    const uint32_t sample = x + f.m_HeightMapXSize * z;
                    const float height = float(y) + (sample < f.m_HeightMap.GetCount() ? f.m_HeightMap[sample] : 0.0f);
                    corners[k].TransformPoint(DisplacedPoint(float(x), height, float(z)), f.m_Transform);
                    centre += corners[k];
                }
                // The centre is the mean of the corners and the radius the distance to the
                // farthest one. Both are measured before the land offset is added, because the
                // corners do not include it.
                centre *= 0.125f;
                float radius = 0.0f;
                for (const XVector3& corner : corners)
                    radius = std::max(radius, std::sqrt(centre.DistanceSquared(corner)));
                chunk->m_Bounds.Centre = {centre.x + offset.x, centre.y + offset.y, centre.z + offset.z};
                chunk->m_Bounds.Radius = radius;
                chunk->m_Flags = uint8_t(chunk->m_Flags & ~kChunkSphereOutdated);
            }
}

void LandFramePseudoEntity::QueueAllChunks()
{
    LandMeshBuilder* builder = GetLandMeshBuilder();
    // The frame is tested in the loop condition, so a handle without one queues nothing.
    for (uint32_t i = 0; m_Frame && i < m_Frame->GetChildCount(); ++i)
        if (PC_LandChunk* chunk = GetChunk(i)) {
            chunk->m_Flags |= kChunkChanged;
            builder->QueueChunkRebuild(this, chunk);
        }
}

void LandFramePseudoEntity::QueueRebuildAround(uint32_t x, uint32_t y, uint32_t z)
{
    const LandFrame& f = *m_Frame;
    const uint32_t coordinate[3] = {x, y, z};
    const uint32_t dims[3] = {f.m_XChildDim, f.m_YChildDim, f.m_ZChildDim};
    // Per axis: the voxel's chunk, and the neighbour on a side the voxel touches.
    int offsets[3][2];
    int counts[3];
    // A voxel on a chunk border also affects the chunk across it. At x = kChunkSize the voxel is
    // the first of chunk 1, so chunks 1 and 0 are queued on that axis. Only neighbours inside the
    // frame are added, so one voxel reaches from one chunk up to 2 * 2 * 2 = 8.
    for (int a = 0; a < 3; ++a) {
        const uint32_t chunk = coordinate[a] / kChunkSize;
        offsets[a][0] = 0;
        counts[a] = 1;
        if (coordinate[a] % kChunkSize == 0 && chunk > 0)
            offsets[a][counts[a]++] = -1;
        else if (coordinate[a] % kChunkSize == kChunkSize - 1 && chunk + 1 < dims[a])
            offsets[a][counts[a]++] = 1;
    }
    LandMeshBuilder* builder = GetLandMeshBuilder();
    for (int i = 0; i < counts[0]; ++i)
        for (int j = 0; j < counts[1]; ++j)
            for (int k = 0; k < counts[2]; ++k) {
                PC_LandChunk* chunk = GetChunk(uint32_t(int(x / kChunkSize) + offsets[0][i]),
                                               uint32_t(int(y / kChunkSize) + offsets[1][j]),
                                               uint32_t(int(z / kChunkSize) + offsets[2][k]));
                if (chunk == nullptr)
                    continue;
                chunk->m_Flags |= kChunkChanged;
                builder->QueueChunkRebuild(this, chunk);
            }
}

void LandFramePseudoEntity::QueueRelightFromShadowList(uint32_t childIndex)
{
    const LandShadowTables& shadows = GetLandscapeState().Shadows;
    // FirstChunk holds one entry per frame and an end entry, so both m_Index and m_Index + 1 must
    // be in range. A frame the tables do not cover is skipped.
    if (m_Index >= shadows.FrameCount || m_Index + 1u >= shadows.FirstChunk.size())
        return;
    // Turns the child index into a landscape-wide chunk number. With FirstChunk {0, 4, 10}, child
    // 2 of frame 1 is chunk 6, and its list runs from ListStart[6] up to but not including
    // ListStart[7].
    const uint32_t chunk = shadows.FirstChunk[m_Index] + childIndex;
    if (chunk >= shadows.FirstChunk[m_Index + 1u] || chunk + 1 >= shadows.ListStart.size())
        return;
    LandMeshBuilder* builder = GetLandMeshBuilder();
    for (uint32_t i = shadows.ListStart[chunk]; i < shadows.ListStart[chunk + 1] && i < shadows.List.size(); ++i) {
        const uint32_t shaded = shadows.List[i];
        if (shaded >= shadows.ChunkFrame.size())
            continue;
        const uint32_t frameIndex = shadows.ChunkFrame[shaded];
        LandFramePseudoEntity* frame = GetLandFrame(frameIndex);
        // A removed frame keeps its index, so the tables can still name its chunks.
        if (frame == nullptr || !frame->IsActive())
            continue;
        // Back from the landscape-wide number to a child index of the chunk's own frame.
        PC_LandChunk* target = frame->GetChunk(shaded - shadows.FirstChunk[frameIndex]);
        if (target == nullptr)
            continue;
        target->m_Flags |= kChunkChanged;
        builder->QueueChunkRelight(frame, target);
    }
}

bool LandFramePseudoEntity::ClearVoxel(VoxelId voxel)
{
    if (!m_Frame)
        return false;
    // Comes before the id is looked at, so a permanent frame sets the data value even for an id
    // outside it.
    if (m_Flags & kLandFramePermanent) {
        (void)ZNSetDataInt("Explosion.HitIndestructible", 2);
        return false;
    }
    uint32_t x, y, z;
    if (!GetVoxelCoordinates(voxel, &x, &y, &z)) {
        ReportLandRefusal("voxel %u is not a voxel of frame %u; nothing cleared", unsigned(voxel), unsigned(m_Index));
        return false;
    }
    LandFrame& f = *m_Frame;
    if (!VoxelColumnGrid(f.m_BitArray).Test(x, y, z))
        return false; // already empty: no change, no debris, no rebuild
    // The writable column words are fetched before anything is counted or spawned, so a null here
    // leaves no trace.
    uint32_t* columns = VoxelColumnGrid::EditColumns(f.m_BitArray);
    if (columns == nullptr)
        return false;
    // Counted only after every refusal has been passed, so a voxel that is already empty is not
    // counted twice.
    CountVoxelRemoved(m_CodeIndex);

    const uint32_t material =
        LookupRunValue(f.m_RLEVoxelData.GetData(), f.m_RLEVoxelData.GetCount(), RunPosition(x, y, z)) & 0x3F;
    const bool smooth = f.m_EdgeCrinkle == 0 && f.m_PeturbCliffs == 0.0f;
    XVector3 position;
    position.TransformPoint(GetVoxelCentre(x, y, z), f.m_Transform);
    // Each material has a block of six debris indices, of which the coordinates pick one of the
    // first three. Material 2 at (1, 2, 4) gives 12 + 7 % 3 = 13, and adjacent voxels get
    // different ones.
    SpawnLandDebris(position, kDebrisVelocity, material * 6 + (x + y + z) % 3, smooth);

    // One 32-bit word holds a whole column with bit y for height y, so y must stay below 32. The
    // bit has to be cleared before the corner masks are refreshed from the bit array.
    columns[x + f.m_XSize * z] &= ~(1u << y);
    // The size of the corner grid, then the voxel's low corner and its high corner. Corners
    // outnumber voxels by one on each axis.
    const uint8_t box[9] = {
        uint8_t(f.m_XSize + 1), uint8_t(f.m_YSize + 1), uint8_t(f.m_ZSize + 1), uint8_t(x), uint8_t(y), uint8_t(z),
        uint8_t(x + 1),         uint8_t(y + 1),         uint8_t(z + 1)};
    LandFrame::UpdateCornerUsageCache(f.m_BitArray, f.m_CornerUsageCache, box);

    QueueRebuildAround(x, y, z);
    // Uses the shadow list of the voxel's own chunk only, even when the rebuild above reached its
    // neighbours.
    QueueRelightFromShadowList(f.ChunkIndex(x / kChunkSize, y / kChunkSize, z / kChunkSize));
    return true;
}

void LandFramePseudoEntity::RemoveLostDetails()
{
    // A lost decoration stays in m_Details, still owned, until DeleteDetails. The presence table
    // must already show the voxel as gone when this runs.
    for (const std::unique_ptr<LandDetail>& detail : m_Details)
        if (detail->IsInWorld() && !IsVoxelPresent(detail->GetVoxelId()))
            detail->RemoveFromWorld();
}

uint32_t LandFramePseudoEntity::Attach(PC_LandFrame* frame, const XMatrix43& parentTransform, uint32_t base)
{
    if (frame == nullptr)
        return 0;
    if (const char* fault = frame->CheckShape()) {
        ReportLandRefusal("land frame '%s' has %s; it is not placed", frame->m_Name.c_str(), fault);
        return 0;
    }
    const uint32_t count = frame->GetVoxelCount();
    // Empty voxels use up ids as well, so the full box size counts: base 65000 with a 10 x 10 x 10
    // frame would reach past 65535. Until this check has passed, the handle keeps its former frame
    // and flags.
    if (base + count > kVoxelIdLimit) {
        ReportLandRefusal("land frame '%s' would need VoxelIds past 65535; it is not placed", frame->m_Name.c_str());
        return 0;
    }
    const LandscapeState& land = GetLandscapeState();
    m_CodeIndex = 0;
    m_BaseVoxelId = VoxelId(base);
    m_Frame = ZefPtr<PC_LandFrame>(frame);
    // Assigned rather than merged, so slippy and permanent bits from an earlier frame do not
    // survive.
    m_Flags = uint8_t(kLandFrameActive | kLandFrameEdgeOffsets | kLandFrameHeightMap | kLandFrameCastsShadows);
    if (land.Slippy)
        m_Flags |= kLandFrameSlippy;
    if (land.Permanent)
        m_Flags |= kLandFramePermanent;

    // Must come before the chunk spheres and world bounds, which both read m_Transform.
    SetParentTransform(parentTransform);
    // Overwrites the position in place, so attaching the same frame again would apply a parent
    // transform twice.
    frame->m_Position.TransformPoint(frame->m_Position, parentTransform);
    frame->m_Bounds.SetEmpty();
    uint32_t* columns = VoxelColumnGrid::EditColumns(frame->m_BitArray);
    LandFrame::BuildCornerUsageCache(frame->m_BitArray, frame->m_CornerUsageCache, frame->m_XSize, frame->m_YSize,
                                     frame->m_ZSize);
    // The piece's voxels exist: Gribs standing on it and weapons testing it see them.
    for (uint32_t z = 0; columns != nullptr && z < frame->m_ZSize; ++z)
        for (uint32_t x = 0; x < frame->m_XSize; ++x)
            for (uint32_t y = 0; y < frame->m_YSize; ++y)
                if ((columns[x + frame->m_XSize * z] >> y) & 1u)
                    SetVoxelPresent(VoxelId(base + y + frame->m_YSize * (x + frame->m_XSize * z)));

    ComputeChunkSpheres();
    XVector3 minimum, maximum;
    GetWorldBounds(&minimum, &maximum);
    // The extent is passed on only while there is a live landscape entity.
    if (land.Live != nullptr)
        land.Live->UpdateLandExtent(minimum, maximum);
    // Queued last, when the transforms, corner masks and chunk spheres are in place.
    QueueAllChunks();
    return count;
}
