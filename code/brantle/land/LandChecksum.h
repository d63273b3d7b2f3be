#pragma once
// One number for the whole land as the match logic sees it: every live frame's solid voxels,
// materials and placement, the land-remaining counts of the land codes, and the heightmap's
// samples. Two machines that computed the same match have the same number; a crater one of them
// dug differently shows at once. CRC-32 over the values in a fixed order, little-endian.
#include <cstdint>

uint32_t ComputeLandChecksum();
