/*
 * Describes a crate as one flat record with no code of its own. A single field list is expanded by
 * the class declaration here and again by the definition in CrateDataContainer.cpp, so a field
 * added to the list reaches both.
 */
#pragma once
// CrateDataContainer: how a crate is set up: what it holds, where it spawns, how it falls, who may
// collect or destroy it (an allied group, -1 any) and its life. The crate logic takes the same
// parameters as "Crate." data values; yes/no flags are Int32 1 or 0.
#include "code/brantle/data/records/GameRecord.h"

// Each row gives a field's number, name, type and two default values, which are equal in every row
// here. The numbers run from 0 to 24 without a gap, so a new field takes 25. An untouched record
// is a weapon crate holding one kWeaponBazooka, with a parachute, gravity on, 25 hit points and no
// allied group set apart. Time units differ by field: 2.5 in LifetimeSec is as long as 2500 in
// DelayMillisec, while LifetimeTurns counts turns.
#define ZN_CRATE_DATA_CONTAINER_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(0, Type, XString, "weapon", "weapon")                                                                        \
    FIELD(1, Contents, XString, "kWeaponBazooka", "kWeaponBazooka")                                                    \
    FIELD(2, NumContents, int32_t, 1, 1)                                                                               \
    FIELD(3, Index, int32_t, -1, -1)                                                                                   \
    FIELD(4, LifetimeSec, float, -1.0f, -1.0f)                                                                         \
    FIELD(5, GroundSnap, int32_t, 0, 0)                                                                                \
    FIELD(6, Parachute, int32_t, 1, 1)                                                                                 \
    FIELD(7, Spawn, XString, "CrateSpawn", "CrateSpawn")                                                               \
    FIELD(8, FallSpeed, float, 0.0f, 0.0f)                                                                             \
    FIELD(9, Gravity, int32_t, 1, 1)                                                                                   \
    FIELD(10, TeamDestructible, int32_t, -1, -1)                                                                       \
    FIELD(11, TeamCollectable, int32_t, -1, -1)                                                                        \
    FIELD(12, UXB, int32_t, 0, 0)                                                                                      \
    FIELD(13, Hitpoints, int32_t, 25, 25)                                                                              \
    FIELD(14, Pushable, int32_t, 1, 1)                                                                                 \
    FIELD(15, RandomSpawnPos, int32_t, 0, 0)                                                                           \
    FIELD(16, CanDropFromChute, int32_t, 1, 1)                                                                         \
    FIELD(17, WaitTillLanded, int32_t, 1, 1)                                                                           \
    FIELD(18, TrackCam, int32_t, 1, 1)                                                                                 \
    FIELD(19, Scale, float, 1.0f, 1.0f)                                                                                \
    FIELD(20, Showered, int32_t, 0, 0)                                                                                 \
    FIELD(21, DelayMillisec, int32_t, 0, 0)                                                                            \
    FIELD(22, LifetimeTurns, int32_t, -1, -1)                                                                          \
    FIELD(23, AddToGribInventory, int32_t, 0, 0)                                                                       \
    FIELD(24, CustomGraphic, XString, "", "")

// Derives straight from XContainer, so its numbering can start at 0, whereas the chase camera's
// list continues at 34 after its base.
class CrateDataContainer : public XContainer
{
    // The class, base and field list named here must match the ones in CrateDataContainer.cpp, or
    // the declared and defined members would disagree.
    ZN_DECLARE_RECORD(CrateDataContainer, XContainer, "{6339DE08-C416-49F2-B133-B26960B96541}",
                      ZN_CRATE_DATA_CONTAINER_FIELDS)
};
