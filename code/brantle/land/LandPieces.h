#pragma once
// The land pieces that weapons and world objects place ("Land.SpawnPiece"): the girders, the mine
// factory's collision blocks and the telepad's. Each is a mesh of the game's mesh table whose
// geometry graph is a stored landscape of exactly one frame; the table's load hook checks it as
// it loads, so a broken piece is reported once, at load, rather than when a weapon places it.
#include "engine/resources/descriptors/XMeshDescriptor.h"

#include <cstdint>

class LandFrameStore;
class PC_LandFrame;
class XGraphSet;

// The section and default scene bin of the pieces: the match's own models.
constexpr SectionId kLandPieceSection = 47;

// The load hook of every piece's row: finds the piece's frame in the freshly loaded resource and
// checks it (the live frame and its corner masks are built from it when the piece is placed).
// S_OK for a sound piece; E_FAIL, with one log line, for a resource that is not one sound frame.
ZefResult RebuildPieceCornerCache(XGraphSet* graphSet);
// The piece's stored frame in a loaded piece resource, or null.
LandFrameStore* FindLandPieceFrame(XGraphSet* graphSet);

// The mesh-table rows of the pieces ("Girder.TemplateSmall", "Girder.TemplateLarge",
// "MineFacCollisionSmall", "MineFacCollisionBig", "TelepadCollision").
const ZefMeshFileResourceRow* GetLandPieceRows(uint32_t* count);

// How the land finds a loaded piece resource by name: the game's resource tables install a lookup
// (the land itself never reaches the graphical resources); without one there are no pieces.
using LandPieceLookup = XGraphSet* (*)(const char* resource);
void SetLandPieceLookup(LandPieceLookup lookup);

// A new land frame of the named piece, built from its loaded mesh-table resource for the VoxelIds
// the landscape hands out next, with one reference for the caller; null (nothing changed) when
// the piece is unknown, not loaded or its ids would pass 65,535.
PC_LandFrame* CreateLandPieceFromTable(const char* resource);
