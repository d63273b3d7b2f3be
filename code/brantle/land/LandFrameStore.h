#pragma once
// LandFrameStore: one land frame as a level file or a landscape generator stores it. Its children
// are further frames placed in its space; its Details are its decorations. A level file's root is
// a LandFrameStore that is not built itself (only its name counts: "SLIPPY", "PERM").
//
// Voxels holds one word per voxel, index y + YSize (x + XSize z): bits 0-1 solid when either is
// set; bits 2-7 the first material; bits 8-9 enable the second texture; bits 10-15 the second
// material; bits 16-23 the second texture's corner mask (0xFF: only the second material counts).
// HeightMap holds (XSize + 1)(ZSize + 1) corner heights (index x + (XSize + 1) z), EdgeOffset1
// and EdgeOffset2 YSize + 1 face displacements each. A store read from a file is checked before
// it is built (LandFramePseudoEntity::LoadFromStore).
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/land/DetailEntityStore.h"
#include "engine/scene/graph/XInteriorNode.h"

#define ZN_LAND_FRAME_STORE_FIELDS(FIELD, ARRAY)                                                                       \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, Position, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                             \
    FIELD(2, Orientation, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                          \
    FIELD(3, Scale, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                                \
    FIELD(4, FloorTexXVec, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                         \
    FIELD(5, FloorTexYVec, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                         \
    FIELD(6, WallTexXVec, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                          \
    FIELD(7, WallTexYVec, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                          \
    FIELD(8, FloorTexOffset, ZnVector2f, (ZnVector2f{0, 0}), (ZnVector2f{0, 0}))                                       \
    FIELD(9, WallTexOffset, ZnVector2f, (ZnVector2f{0, 0}), (ZnVector2f{0, 0}))                                        \
    FIELD(10, CentreOffset, XVector3, (XVector3{0, 0, 0}), (XVector3{0, 0, 0}))                                        \
    ARRAY(11, EdgeOffset1, ZnVector2f)                                                                                 \
    ARRAY(12, EdgeOffset2, ZnVector2f)                                                                                 \
    FIELD(13, XSize, uint8_t, 0, 0)                                                                                    \
    FIELD(14, YSize, uint8_t, 0, 0)                                                                                    \
    FIELD(15, ZSize, uint8_t, 0, 0)                                                                                    \
    ARRAY(16, HeightMap, float)                                                                                        \
    FIELD(17, EdgeCrinkle, bool, false, false)                                                                         \
    FIELD(18, EdgeFalloff, bool, false, false)                                                                         \
    FIELD(19, PeturbCliffs, float, 0.0f, 0.0f)                                                                         \
    FIELD(20, Visible, bool, false, false)                                                                             \
    FIELD(21, SmoothShading, bool, false, false)                                                                       \
    FIELD(22, Tint, Color4ub, (Color4ub{0, 0, 0, 0}), (Color4ub{0, 0, 0, 0}))                                          \
    ARRAY(23, Voxels, uint32_t)                                                                                        \
    ARRAY(24, Details, DetailEntityStore*)

// Stored voxel word bits.
constexpr uint32_t kVoxelSolidMask = 0x3;
constexpr uint32_t kVoxelSecondTextureEnable = 0x300;

class LandFrameStore : public XInteriorNode
{
    ZN_DECLARE_RECORD(LandFrameStore, XInteriorNode, "{05D6D0F7-BC9E-4BB6-AAEF-FC9477DEBFA1}",
                      ZN_LAND_FRAME_STORE_FIELDS)
public:
    // Reads the stored fields, then refuses decorations of the wrong class.
    ZefResult Read(XObjectInputStream* stream) override;
};

// Why the landscape refuses to build a stored frame (its sizes, voxels, heights or offsets do
// not fit together), or null when it builds it.
const char* FindLandFrameStoreFault(const LandFrameStore& store);
