#pragma once
// Which voxels of the whole landscape still exist: one bit per VoxelId (8 KB). The build clears
// it, the loader sets the bit of every solid voxel, carving and voxel removal clear bits; Gribs,
// lights, the fringe mesh and weapons test them. Main thread only.
#include "code/brantle/land/LandTypes.h"

void SetVoxelPresent(VoxelId voxel);
void ClearVoxelPresent(VoxelId voxel);
bool IsVoxelPresent(VoxelId voxel);
void ClearVoxelPresenceTable();
// Clears count bits from first on (stopping at the last id).
void ClearVoxelPresenceRange(uint32_t first, uint32_t count);
