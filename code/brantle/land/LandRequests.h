#pragma once
// The request messages of the land whose parameters travel in program-wide blocks (the message
// itself carries only its id): build the message, send it to the landscape, and for
// "Land.CheckVoxel" read the block's result right after. One request of a kind at a time.
// Main thread only.
#include "code/brantle/land/LandTypes.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/text/XString.h"

struct LandClearVoxelBlock
{
    uint32_t Voxel;
    uint32_t FrameIndex;
};

struct LandCheckVoxelBlock
{
    uint8_t Result; // written by the landscape
    uint32_t Voxel;
    uint32_t FrameIndex;
};

struct LandSpawnPieceBlock
{
    uint8_t Slippy;
    uint8_t Permanent;
    XString ResourceName;
    XVector3 Orientation;
    XVector3 Position;
};

LandClearVoxelBlock& GetLandClearVoxelBlock();
LandCheckVoxelBlock& GetLandCheckVoxelBlock();
LandSpawnPieceBlock& GetLandSpawnPieceBlock();

// Each constructor fills its block; the message's id is the registered one (0 when the name is
// not registered: nobody handles it).
class LandClearVoxelMessage : public TaskMessage
{
public:
    LandClearVoxelMessage(VoxelId voxel, LandFrameIndex frame);
};

class LandCheckVoxelMessage : public TaskMessage
{
public:
    LandCheckVoxelMessage(VoxelId voxel, LandFrameIndex frame);
};

class LandSpawnPieceMessage : public TaskMessage
{
public:
    // id: the caller's own handle of "Land.SpawnPiece".
    LandSpawnPieceMessage(uint16_t id, const char* resource, const XVector3& position, const XVector3& orientation,
                          uint8_t slippy, uint8_t permanent);
};

// "Land.GetDetailInfo" for the (n + 1)-th decoration named exactly so; resets the match count.
class DetailObjectSearch : public PointerMessage
{
public:
    DetailObjectSearch(uint16_t id, const char* name, uint32_t n);
    // The name searched for (what the record was built with).
    const char* GetName() const { return reinterpret_cast<const char*>(GetValue()); }
};
