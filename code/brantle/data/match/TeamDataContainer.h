/*
 * Declares the team record from one row table, which the class body expands into members with
 * accessors and the source file expands into the schema. The camera enumeration comes first
 * because a row uses it as its value type, and the weapon enumeration comes in through its own
 * header. A new record is an inactive team with empty names, zero counts, an undefined weapon and
 * the close-up camera. The constructor value and the schema default agree in every row, so the
 * schema describes what a new record holds.
 */
#pragma once
// TeamDataContainer: one team as it plays this match ("Team.Data%.2d", team slots 0 to 3).
// Every Grib record names its team by TeamIndex; AlliedGroup chooses the allied group whose
// inventory and colour the team shares.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

// The position in this list is the stored number: kCloseup is 0 and kLongshot is 1. Inserting a
// value before another renumbers the later ones, so data already stored would read as a different
// distance.
#define ZN_CAMERA_DISTANCES(VALUE) VALUE(kCloseup) VALUE(kLongshot)
// This also declares the ZnEnumInfo specialisation that the field traits call to find the value
// names; its definition is in the source file.
ZN_DECLARE_RECORD_ENUM(CameraDistanceEnum, ZN_CAMERA_DISTANCES)

#define ZN_TEAM_DATA_FIELDS(FIELD, ARRAY)                                                                              \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, Active, bool, false, false)                                                                               \
    FIELD(2, GribCountStart, uint8_t, 0, 0)                                                                            \
    FIELD(3, TeamColour, uint8_t, 0, 0)                                                                                \
    FIELD(4, TeamMustSurvive, bool, false, false)                                                                      \
    FIELD(5, AlliedGroup, uint8_t, 0, 0)                                                                               \
    FIELD(6, DisableCPUAttack, bool, false, false)                                                                     \
    FIELD(7, IsAIControlled, bool, false, false)                                                                       \
    FIELD(8, RoundsWon, uint8_t, 0, 0)                                                                                 \
    FIELD(9, GraveIndex, uint8_t, 0, 0)                                                                                \
    FIELD(10, GribsCountEnd, uint8_t, 0, 0)                                                                            \
    FIELD(11, Surrendered, bool, false, false)                                                                         \
    FIELD(12, ScorePoints, uint32_t, 0, 0)                                                                             \
    FIELD(13, FlagGfxName, XString, "", "")                                                                            \
    FIELD(14, IsCrateSpyActive, bool, false, false)                                                                    \
    FIELD(15, Skill, uint8_t, 0, 0)                                                                                    \
    FIELD(16, IsLocal, bool, false, false)                                                                             \
    FIELD(17, ATT_Hat, XString, "", "")                                                                                \
    FIELD(18, ATT_Glasses, XString, "", "")                                                                            \
    FIELD(19, ATT_Gloves, XString, "", "")                                                                             \
    FIELD(20, ATT_Tash, XString, "", "")                                                                               \
    FIELD(21, SfxBankName, XString, "", "")                                                                            \
    FIELD(22, GribpotSuperWeapon, WeaponNameEnum, kWeaponUndefined, kWeaponUndefined)                                  \
    FIELD(23, DefaultCameraDistance, CameraDistanceEnum, kCloseup, kCloseup)

class TeamDataContainer : public XContainer
{
    // Row indexes must run from 0 without gaps or the source file fails to compile; with 23 as the
    // last row, a new field takes 24. The expansion ends in a private section, so members added
    // below it need their own access label.
    ZN_DECLARE_RECORD(TeamDataContainer, XContainer, "{189788F2-EB54-45AD-91D1-A6BE4A3A2CCC}", ZN_TEAM_DATA_FIELDS)
};
