/*
 * Packs the voxel bits into 32-bit words: the id divided by 32 picks the word and its low five
 * bits the bit, so id 70 is bit 6 of word 2.
 */
#include "code/brantle/land/VoxelPresenceTable.h"

#include <cstring>

namespace {
uint32_t gPresence[kVoxelIdLimit / 32];
}

void SetVoxelPresent(VoxelId voxel)
{
    gPresence[voxel >> 5] |= 1u << (voxel & 31);
}

void ClearVoxelPresent(VoxelId voxel)
{
    gPresence[voxel >> 5] &= ~(1u << (voxel & 31));
}

bool IsVoxelPresent(VoxelId voxel)
{
    return (gPresence[voxel >> 5] >> (voxel & 31)) & 1u;
}

void ClearVoxelPresenceTable()
{
    std::memset(gPresence, 0, sizeof(gPresence));
}

void ClearVoxelPresenceRange(uint32_t first, uint32_t count)
{
    // The 32-bit counter can pass the last id and so end the loop.
    for (uint32_t v = first; v < first + count && v < kVoxelIdLimit; ++v)
        ClearVoxelPresent(VoxelId(v));
}
