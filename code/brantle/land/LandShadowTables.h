#pragma once
// The land's relighting aids, rebuilt after every land build (module state LandscapeState):
// the shadow lists (for each chunk the chunks it may shade, by the sun or a shared point light),
// each chunk's heightmap shadow coverage, and the sibling batches of tiny frames that the mesh
// builder draws together.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class PC_LandChunk;

// A list longer than this (a hostile level whose chunks all overlap) is cut, with one log line:
// the lists only keep relighting local.
constexpr uint32_t kMaxShadowListEntries = uint32_t(1) << 22;

// "Sun.LightVector" normalised ((0, 1, 0) when the value is missing or zero).
XVector3 GetSunLightDirection();
// Rebuilds the four tables for every frame of the land, and every chunk's heightmap coverage.
void BuildLandShadowLists();
// The rectangle of heightmap cells the chunk may shade (bytes x0, z0, x1, z1 from the lowest
// up), stored in its HeightmapShadowCoverage; 0 when it shades none.
void ComputeHeightmapShadowCoverage(PC_LandChunk& chunk, const XVector3& light);
// Forms the sibling batches (called once per build, before the mesh build).
void GroupSiblingFrames();
// Frees the tables.
void ClearLandShadowLists();
