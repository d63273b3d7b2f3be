/*
 * Builds land requests whose parameters travel in static blocks beside the message. Each
 * constructor overwrites the one block of its kind, so a request must be sent, and its block read,
 * before the next of that kind is built.
 */
#include "code/brantle/land/LandRequests.h"

#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandMessages.h"

namespace {

uint16_t IdOf(MessageNameHandle& name)
{
    // An unregistered name gives id 0, and the message is still constructed.
    uint16_t id = 0;
    return GetLandMessageId(name, &id) ? id : 0;
}

} // namespace

LandClearVoxelBlock& GetLandClearVoxelBlock()
{
    static LandClearVoxelBlock block;
    return block;
}

LandCheckVoxelBlock& GetLandCheckVoxelBlock()
{
    static LandCheckVoxelBlock block;
    return block;
}

LandSpawnPieceBlock& GetLandSpawnPieceBlock()
{
    static LandSpawnPieceBlock block;
    return block;
}

LandClearVoxelMessage::LandClearVoxelMessage(VoxelId voxel, LandFrameIndex frame)
    : TaskMessage(IdOf(gMsgLandClearVoxel))
{
    GetLandClearVoxelBlock() = {voxel, frame};
}

LandCheckVoxelMessage::LandCheckVoxelMessage(VoxelId voxel, LandFrameIndex frame)
    : TaskMessage(IdOf(gMsgLandCheckVoxel))
{
    // The leading 0 clears what an earlier check left in that field.
    GetLandCheckVoxelBlock() = {0, voxel, frame};
}

LandSpawnPieceMessage::LandSpawnPieceMessage(uint16_t id, const char* resource, const XVector3& position,
                                             const XVector3& orientation, uint8_t slippy, uint8_t permanent)
    : TaskMessage(id)
{
    LandSpawnPieceBlock& block = GetLandSpawnPieceBlock();
    block.Slippy = slippy;
    block.Permanent = permanent;
    block.ResourceName = XString(resource != nullptr ? resource : "");
    block.Orientation = orientation;
    block.Position = position;
}

DetailObjectSearch::DetailObjectSearch(uint16_t id, const char* name, uint32_t n)
    : PointerMessage(id, reinterpret_cast<uintptr_t>(name))
{
    // An n of 0 starts the search with 1. The message holds only the name's address, so the string
    // must outlive its handling.
    BeginDetailSearch(n + 1);
}
