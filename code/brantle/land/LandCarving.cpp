// What an explosion does to the land: the landscape's reaction to "Explosion" (mortal
// decorations, the frames the blast reaches, the heightmap's crater, the "Debris" sound and
// "Land.NewShape") and the carving of one frame (LandFramePseudoEntity::Carve).
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/HeightmapLogicEntity.h"
#include "code/brantle/land/LandDebris.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandMeshBuilder.h"
#include "code/brantle/land/LandMessages.h"
#include "code/brantle/land/LandPresentation.h"
#include "code/brantle/land/LandWorld.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/PC_LandChunk.h"
#include "code/brantle/land/RunLengthCursor.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "code/brantle/land/VoxelColumnGrid.h"
#include "code/brantle/land/VoxelPresenceTable.h"

#include <algorithm>
#include <cmath>

namespace {

// Frames have at most five chunks along each axis (32 voxels in chunks of 7).
constexpr uint32_t kChunkMarkAxis = 5;

bool IsIndestructible()
{
    int32_t indestructible = 0;
    (void)ZNGetDataInt("Land.Indestructable", &indestructible);
    return indestructible != 0;
}

// The shot's direction as the debris takes it: a direction that is no number counts as none, and
// one much longer than a unit is shortened to a unit (a shot's direction is one at most), so no
// lump flies off at a speed no flight can hold.
XVector3 DebrisBias(const XVector3& direction)
{
    if (!IsFiniteVector(direction))
        return {0, 0, 0};
    const float largest = std::max({std::fabs(direction.x), std::fabs(direction.y), std::fabs(direction.z)});
    if (largest <= 1.0f && direction.LengthSquared() <= 2.0f)
        return direction;
    const XVector3 scaled = direction * (1.0f / largest);
    return scaled * (1.0f / std::sqrt(scaled.LengthSquared()));
}

// The flight of a lump thrown from p by a blast at c of radius r: outwards, faster near the
// centre, bent along the shot's direction. False for a lump at the centre itself (it stays), and
// for one whose flight is no number (a blast whose radius squared leaves the floats).
bool DebrisVelocity(const XVector3& p, const XVector3& c, float r, const XVector3& direction, XVector3* out)
{
    XVector3 v = p - c;
    const float d2 = v.LengthSquared();
    if (!(d2 > 0.0f))
        return false;
    v = v * (1.0f / std::sqrt(d2)) * ((1.5f - d2 / (r * r)) * 0.07f);
    const XVector3 bias = DebrisBias(direction);
    const float k = XVector3::Dot(v, bias);
    v += bias * (k < 0.0f ? 0.09f - 5.0f * k : 0.09f + 4.0f * k);
    if (!IsFiniteVector(v))
        return false;
    *out = v;
    return true;
}

void HandleLandscapeExplosion(LandscapeLogicEntity* landscape, TaskMessage* message)
{
    const ExplosionMessage* explosion = AsExplosionMessage(message);
    if (landscape == nullptr || explosion == nullptr || IsIndestructible())
        return;
    const XVector3 centre = explosion->m_DamageEpicentre;
    const float radius = explosion->m_LandDamageRadius;
    LandscapeState& land = GetLandscapeState();

    // A decoration that goes leaves the list; the one that moves into its place is asked next.
    std::vector<LandDetail*>& mortal = land.MortalDetails;
    for (size_t i = 0; i < mortal.size();) {
        if (mortal[i]->HitByExplosion(centre, radius))
            mortal.erase(mortal.begin() + ptrdiff_t(i));
        else
            ++i;
    }

    (void)ZNSetDataInt("Land.Changed", 0);
    // A blast of no size, or one from nowhere, removes no land.
    if (radius > 0.0f && std::isfinite(radius) && IsFiniteVector(centre)) {
        LandscapeLogicEntity::SphereBroadPhase(centre, radius);
        const uint32_t frames = std::min(uint32_t(land.Frames.size()), kMaxLandFrames);
        for (uint32_t index = 0; index < frames; ++index)
            if (LandscapeLogicEntity::IsCandidateFrame(index) && land.Frames[index]->IsActive())
                (void)land.Frames[index]->Carve(*explosion);
        if (HeightmapLogicEntity* heightmap = GetHeightmapLogicEntity())
            heightmap->CarveExplosion(*explosion);
    }

    int32_t changed = 0;
    (void)ZNGetDataInt("Land.Changed", &changed);
    if (changed != 1)
        return;
    GetLandPresentation()->PlayLandSound("Debris", centre, 1.0f);
    uint16_t id;
    if (GetLandMessageId(gMsgLandNewShape, &id)) {
        LandNewShapeMessage shape(id, centre, radius);
        (void)MessageRegistrationService::SendMessage(&shape);
    }
}

} // namespace

void LandscapeLogicEntity::HandleExplosion(TaskMessage* message)
{
    HandleLandscapeExplosion(this, message);
}

namespace {

// The chunks a change at one voxel dirties: its own, and across each face, edge and corner of
// its chunk that the voxel touches, the chunk there (5 x 5 x 5 marks, z + 5 y + 25 x).
class ChunkMarks
{
public:
    ChunkMarks(const LandFrame& f) : m_Dims{f.m_XChildDim, f.m_YChildDim, f.m_ZChildDim} {}

    void MarkAround(uint32_t x, uint32_t y, uint32_t z)
    {
        const uint32_t coordinate[3] = {x, y, z};
        int low[3], high[3];
        for (int a = 0; a < 3; ++a) {
            const uint32_t chunk = coordinate[a] / kChunkSize, offset = coordinate[a] % kChunkSize;
            low[a] = int(chunk) - (offset == 0 && chunk > 0 ? 1 : 0);
            high[a] = int(chunk) + (offset == kChunkSize - 1 && chunk + 1 < m_Dims[a] ? 1 : 0);
        }
        for (int cx = low[0]; cx <= high[0]; ++cx)
            for (int cy = low[1]; cy <= high[1]; ++cy)
                for (int cz = low[2]; cz <= high[2]; ++cz)
                    m_Marks[uint32_t(cz) + kChunkMarkAxis * uint32_t(cy) +
                            kChunkMarkAxis * kChunkMarkAxis * uint32_t(cx)] = true;
    }
    bool IsMarked(uint32_t cx, uint32_t cy, uint32_t cz) const
    {
        return m_Marks[cz + kChunkMarkAxis * cy + kChunkMarkAxis * kChunkMarkAxis * cx];
    }

private:
    uint32_t m_Dims[3];
    bool m_Marks[kChunkMarkAxis * kChunkMarkAxis * kChunkMarkAxis] = {};
};

} // namespace

bool LandFramePseudoEntity::Carve(const ExplosionMessage& explosion)
{
    if (!m_Frame)
        return false;
    PC_LandFrame& f = *m_Frame;
    if (f.m_SolidVoxelCount == 0 || IsIndestructible())
        return false;
    const XVector3 c = explosion.m_DamageEpicentre;
    const float radius = explosion.m_LandDamageRadius;
    if (!(radius > 0.0f) || !std::isfinite(radius) || !IsFiniteVector(c))
        return false;
    if (m_Flags & kLandFramePermanent) {
        if (DetectSphereCollision(c.x, c.y, c.z, radius))
            (void)ZNSetDataInt("Explosion.HitIndestructible", 1);
        return false;
    }
    if (f.m_XChildDim > kChunkMarkAxis || f.m_YChildDim > kChunkMarkAxis || f.m_ZChildDim > kChunkMarkAxis)
        return false;
    uint32_t* columns = VoxelColumnGrid::EditColumns(f.m_BitArray);
    if (columns == nullptr || VoxelColumnGrid(f.m_BitArray).GetWidth() != f.m_XSize ||
        VoxelColumnGrid(f.m_BitArray).GetDepth() != f.m_ZSize)
        return false;

    XVector3 local;
    local.TransformPoint(c, f.m_InvTransform);
    const float kx = f.m_Scale.x / radius, ky = f.m_Scale.y / radius, kz = f.m_Scale.z / radius;
    // A frame without edge offsets and heightmap has its voxel centres on the plain grid.
    const bool plain = (m_Flags & (kLandFrameEdgeOffsets | kLandFrameHeightMap)) == 0;
    // Every second removed voxel of a visible frame throws a lump (the first, third, ...).
    const bool debris = f.m_Visible != 0 && GetLandDebrisSink() != nullptr;
    int countdown = 1;
    const bool smooth = f.m_EdgeCrinkle == 0 && f.m_PeturbCliffs == 0.0f;
    const XVector3& offset = GetLandscapeState().LandOffset;
    const uint32_t shadowFrames = GetLandscapeState().Shadows.FrameCount;
    ChunkMarks marks(f);
    uint32_t lowest[3] = {255, 255, 255}, highest[3] = {0, 0, 0};
    uint32_t solid = f.m_SolidVoxelCount;
    bool removedAny = false;

    for (uint32_t cz = 0; cz < f.m_ZChildDim; ++cz)
        for (uint32_t cx = 0; cx < f.m_XChildDim; ++cx)
            for (uint32_t cy = 0; cy < f.m_YChildDim; ++cy) {
                const PC_LandChunk* chunk = GetChunk(cx, cy, cz);
                if (chunk == nullptr)
                    continue;
                const XVector3 d = chunk->m_Bounds.Centre - offset - c;
                const float r = chunk->m_Bounds.Radius + radius;
                if (!(-r < d.x && d.x < r && -r < d.y && d.y < r && -r < d.z && d.z < r))
                    continue;
                bool removedHere = false;
                const uint32_t endX = std::min<uint32_t>(kChunkSize * (cx + 1), f.m_XSize);
                const uint32_t endY = std::min<uint32_t>(kChunkSize * (cy + 1), f.m_YSize);
                const uint32_t endZ = std::min<uint32_t>(kChunkSize * (cz + 1), f.m_ZSize);
                for (uint32_t z = kChunkSize * cz; z < endZ; ++z)
                    for (uint32_t x = kChunkSize * cx; x < endX; ++x) {
                        uint32_t& column = columns[x + f.m_XSize * z];
                        for (uint32_t y = kChunkSize * cy; y < endY; ++y) {
                            if (((column >> y) & 1u) == 0)
                                continue;
                            const XVector3 centre = plain ? XVector3{float(x) + 0.5f - f.m_CentreOffset.x,
                                                                     float(y) + 0.5f - f.m_CentreOffset.y,
                                                                     float(z) + 0.5f - f.m_CentreOffset.z}
                                                          : GetVoxelCentre(x, y, z);
                            const float ex = kx * (centre.x - local.x), ey = ky * (centre.y - local.y),
                                        ez = kz * (centre.z - local.z);
                            if (!(ex * ex + ey * ey + ez * ez < 1.0f))
                                continue;
                            if (solid > 0)
                                --solid;
                            CountVoxelRemoved(m_CodeIndex);
                            column &= ~(1u << y);
                            ClearVoxelPresent(VoxelId(m_BaseVoxelId + y + f.m_YSize * (x + f.m_XSize * z)));
                            if (debris && --countdown == 0) {
                                countdown = 2;
                                XVector3 p, velocity;
                                p.TransformPoint(centre, f.m_Transform);
                                if (DebrisVelocity(p, c, radius, explosion.m_Direction, &velocity)) {
                                    const uint32_t material =
                                        LookupRunValue(f.m_RLEVoxelData.GetData(), f.m_RLEVoxelData.GetCount(),
                                                       RunPosition(x, y, z)) &
                                        0x3F;
                                    // Offsets inside the chunk pick the variant here, unlike the
                                    // single-voxel removal, which uses the frame coordinates.
                                    const uint32_t variant = (y % kChunkSize + x % kChunkSize + z % kChunkSize) % 3;
                                    SpawnLandDebris(p, velocity, material * 6 + variant, smooth);
                                }
                            }
                            lowest[0] = std::min(lowest[0], x), highest[0] = std::max(highest[0], x);
                            lowest[1] = std::min(lowest[1], y), highest[1] = std::max(highest[1], y);
                            lowest[2] = std::min(lowest[2], z), highest[2] = std::max(highest[2], z);
                            marks.MarkAround(x, y, z);
                            removedHere = true;
                        }
                    }
                if (removedHere && m_Index < shadowFrames) {
                    ZNSetLandRegionDirty(chunk->m_HeightmapShadowCoverage);
                    QueueRelightFromShadowList(f.ChunkIndex(cx, cy, cz));
                }
                removedAny = removedAny || removedHere;
            }

    f.m_SolidVoxelCount = uint16_t(solid);
    if (!removedAny)
        return false;
    LandMeshBuilder* builder = GetLandMeshBuilder();
    for (uint32_t cz = 0; cz < f.m_ZChildDim; ++cz)
        for (uint32_t cx = 0; cx < f.m_XChildDim; ++cx)
            for (uint32_t cy = 0; cy < f.m_YChildDim; ++cy)
                if (marks.IsMarked(cx, cy, cz))
                    if (PC_LandChunk* chunk = GetChunk(cx, cy, cz)) {
                        chunk->m_Flags |= kChunkChanged;
                        builder->QueueChunkRebuild(this, chunk);
                    }
    (void)ZNSetDataInt("Land.Changed", 1);
    const uint8_t box[9] = {uint8_t(f.m_XSize + 1),  uint8_t(f.m_YSize + 1),  uint8_t(f.m_ZSize + 1),
                            uint8_t(lowest[0]),      uint8_t(lowest[1]),      uint8_t(lowest[2]),
                            uint8_t(highest[0] + 1), uint8_t(highest[1] + 1), uint8_t(highest[2] + 1)};
    LandFrame::UpdateCornerUsageCache(f.m_BitArray, f.m_CornerUsageCache, box);
    RemoveLostDetails();
    GetLandWorld()->FrameCarved(m_Index);
    return true;
}
