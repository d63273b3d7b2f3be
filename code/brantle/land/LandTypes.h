#pragma once
// The landscape's numbering and fixed limits. Every voxel of the land has a 16-bit VoxelId; each
// live frame owns the consecutive ids base .. base + XSize x YSize x ZSize - 1, voxel (x, y, z)
// being base + y + YSize (x + XSize z). Bases are handed out from 1 in load order (0 is never a
// voxel), and a frame or piece whose ids would pass 65,535 is refused rather than wrapped.
// A LandFrameIndex is a frame's place in the landscape's frame list; 0xFFFF names the heightmap.
#include <cstdint>

using VoxelId = uint16_t;
using LandFrameIndex = uint16_t;

constexpr LandFrameIndex kHeightmapFrameIndex = 0xFFFF;
constexpr uint32_t kFirstVoxelId = 1;
// One past the largest VoxelId.
constexpr uint32_t kVoxelIdLimit = 65536;
// The candidate bit set of the collision queries has one bit per frame.
constexpr uint32_t kMaxLandFrames = 1024;
// Land code entries 1 .. 99 (entry 0 counts the voxels of uncoded frames).
constexpr uint32_t kMaxLandCodes = 99;
// A frame is at most 32 voxels along each axis (a presence column is one 32-bit word).
constexpr uint32_t kMaxFrameSize = 32;
// Chunks are blocks of 7 x 7 x 7 voxels.
constexpr uint32_t kChunkSize = 7;
// Land materials 0 .. 63; the graphics keep used-flags for 128 (second-texture counters above 64).
constexpr uint32_t kLandMaterialLimit = 64;

// The flag byte of a frame handle.
enum LandFrameFlag : uint8_t
{
    kLandFrameSlippy = 0x01,      // contacts report the slippy surface
    kLandFrameEdgeOffsets = 0x02, // some edge offset is not zero
    kLandFrameHeightMap = 0x04,   // some heightmap sample is not zero
    kLandFrameActive = 0x08,      // part of the world
    kLandFramePermanent = 0x10,   // its voxels cannot be cleared
    kLandFrameCastsShadows = 0x20,
};

// Chunk Flags bits.
enum LandChunkFlag : uint8_t
{
    kChunkQueuedForRebuild = 0x01,
    kChunkQueuedForRelight = 0x02,
    kChunkQueuedForRecolour = 0x04, // a point light of the chunk changed
    kChunkChanged = 0x08,           // set by the land whenever it queues the chunk after a change
    kChunkSphereOutdated = 0x10,    // cleared when the chunk's sphere is computed
};
