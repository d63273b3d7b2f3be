/*
 * Answers the rules' questions about the land: what a moving point hits, where named spawn points
 * lie, how far the land extends and whether a voxel is there. The answers come from the shared
 * landscape state, the shared collision query or a message to the landscape entity. Callers reach
 * it through GetWorldLand, which gives the installed object or, without one, the built-in one.
 */
#include "code/brantle/rules/WorldLand.h"

#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandFramePseudoEntity.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeLogicEntity.h"
#include "code/brantle/land/LandscapeState.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <cstring>

namespace {

WorldLand gGameLand;
// Null means that gGameLand answers. The pointer is not owned, so an installed object must outlive
// its use here.
WorldLand* gLand = nullptr;

// Scales to length 1, so (0, 3, 4) becomes (0, 0.6, 0.8). A zero, NaN or infinite length gives
// straight up instead of a division that would spread bad numbers.
XVector3 UnitOrUp(const XVector3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 1e-12f) || !std::isfinite(length))
        return XVector3{0.0f, 1.0f, 0.0f};
    return XVector3{v.x / length, v.y / length, v.z / length};
}

} // namespace

bool WorldLand::Sweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                      WorldLandContact* contact)
{
    // The sweep leaves its result in the shared query, so it is copied out at once. On a miss the
    // contact is left untouched.
    TrajectorySweep(start, velocity, acceleration, steps, true, 0, 0);
    LandCollisionQuery& query = GetLandCollisionQuery();
    if (!query.IsHit(steps))
        return false;
    contact->Time = query.HitTime;
    contact->Point = query.HitPoint;
    contact->Voxel = query.HitVoxel;
    contact->Frame = query.HitFrame;
    contact->Normal = UnitOrUp(GetLandContactNormal());
    return true;
}

bool WorldLand::FindSpawnPoint(const char* name, XVector3* position)
{
    if (name == nullptr)
        return false;
    for (LandFramePseudoEntity* frame : GetLandscapeState().Frames) {
        if (frame == nullptr || !frame->IsActive())
            continue;
        for (const auto& detail : frame->GetDetails()) {
            // The match is case-sensitive and the first one in frame order wins; if none is found,
            // the position keeps its old value.
            if (detail && std::strcmp(detail->GetName().c_str(), name) == 0) {
                *position = detail->GetPosition();
                return true;
            }
        }
    }
    return false;
}

// Walks the frames in the same order as FindSpawnPoint and keeps duplicates, so the first entry of
// a name is the one that a search returns.
std::vector<WorldSpawnPoint> WorldLand::ListSpawnPoints()
{
    std::vector<WorldSpawnPoint> points;
    for (LandFramePseudoEntity* frame : GetLandscapeState().Frames) {
        if (frame == nullptr || !frame->IsActive())
            continue;
        for (const auto& detail : frame->GetDetails())
            if (detail)
                points.push_back({detail->GetName().c_str(), detail->GetPosition()});
    }
    return points;
}

void WorldLand::GetBounds(XVector3* minimum, XVector3* maximum)
{
    const LandscapeState& land = GetLandscapeState();
    *minimum = land.ExtentMinimum;
    *maximum = land.ExtentMaximum;
}

void WorldLand::GetSpawnVolume(uint32_t volume, XVector3* minimum, XVector3* maximum)
{
    const LandscapeState& land = GetLandscapeState();
    // An index out of range or a volume never set falls back to the whole land. A set one spans
    // its centre plus and minus the half extents: 10 and 4 give 6 to 14.
    if (volume < kSpawnVolumeCount && land.SpawnVolumes[volume].Centre.x != kSpawnVolumeUnset) {
        const SpawnVolume& box = land.SpawnVolumes[volume];
        *minimum = box.Centre - box.HalfExtents;
        *maximum = box.Centre + box.HalfExtents;
        return;
    }
    GetBounds(minimum, maximum);
}

bool WorldLand::IsVoxelPresent(VoxelId voxel, LandFrameIndex frame)
{
    LandscapeLogicEntity* landscape = GetLandscape();
    if (landscape == nullptr)
        return false;
    LandCheckVoxelMessage check(voxel, frame);
    // Cleared before sending, so an old answer cannot be taken for a new one; if nobody replies,
    // the voxel counts as absent.
    GetLandCheckVoxelBlock().Result = 0;
    (void)ZefSendTaskMessage(&check, landscape->GetTaskId(), false); // the answer is the block's result
    return GetLandCheckVoxelBlock().Result != 0;
}

// Passing null brings the built-in land back.
void SetWorldLand(WorldLand* land)
{
    gLand = land;
}

WorldLand& GetWorldLand()
{
    return gLand != nullptr ? *gLand : gGameLand;
}

bool ZNFindSpawnLocation(const char* name, XVector3* position)
{
    return GetWorldLand().FindSpawnPoint(name, position);
}
