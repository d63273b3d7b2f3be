#pragma once
// Request bodies an editor would send, for the frame reader's and the service's tests.
#include "code/brantle/devtools/EditorFrames.h"

#include <cstdint>
#include <vector>

// "Edit.UpdateFrame" of a land frame of x by y by z voxels (every voxel the colour 0x030201), at
// the index with the version; the writer is left open so that a test can append to it.
EditorRequestWriter EditorLandFrameWriter(uint16_t index, int32_t version, uint8_t x, uint8_t y, uint8_t z);
std::vector<uint8_t> EditorLandFrameBody(uint16_t index, int32_t version, uint8_t x, uint8_t y, uint8_t z);
// "Edit.UpdateFrame" of the heightmap: size x size heights of the value.
std::vector<uint8_t> EditorHeightmapBody(int32_t version, int32_t size, float height);
