#pragma once
// What the world objects (crates, oil drums, triggers, the placement of mines and drums) ask of
// the landscape: where a point falling or thrown along a path first meets the land, the named
// spawn points of the level, the box that holds the land and the spawn volumes. The game asks
// the land's own collision queries and frames; tests install a land of their own. Main thread
// only; a sweep's answer is copied out at once, so it never depends on a later land query.
#include "code/brantle/land/LandTypes.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>
#include <string>
#include <vector>

struct WorldSpawnPoint
{
    std::string Name;
    XVector3 Position;
};

struct WorldLandContact
{
    // In the sweep's steps.
    float Time = 0.0f;
    XVector3 Point{0.0f, 0.0f, 0.0f};
    // A unit vector (straight up when the land gave none).
    XVector3 Normal{0.0f, 1.0f, 0.0f};
    VoxelId Voxel = 0;
    LandFrameIndex Frame = 0;
};

class WorldLand
{
public:
    virtual ~WorldLand() = default;
    // True, with the contact, when the point from start with the velocity and acceleration (per
    // step) meets the land within the steps.
    virtual bool Sweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                       WorldLandContact* contact);
    // The position of the first spawn point of that exact name (land-frame order, then list
    // order); false, leaving the position alone, when there is none.
    virtual bool FindSpawnPoint(const char* name, XVector3* position);
    // Every spawn point, in land-frame order, then list order.
    virtual std::vector<WorldSpawnPoint> ListSpawnPoints();
    // The corners of the box that holds the land.
    virtual void GetBounds(XVector3* minimum, XVector3* maximum);
    // The corners of a spawn volume, the land's box when the level set none.
    virtual void GetSpawnVolume(uint32_t volume, XVector3* minimum, XVector3* maximum);
    // True while the voxel the object rests on is still there.
    virtual bool IsVoxelPresent(VoxelId voxel, LandFrameIndex frame);
};

// Installs the land (null: back to the game's own).
void SetWorldLand(WorldLand* land);
// The installed land, never null.
WorldLand& GetWorldLand();

// The position of the first spawn point of the name; false when the level has none.
bool ZNFindSpawnLocation(const char* name, XVector3* position);
