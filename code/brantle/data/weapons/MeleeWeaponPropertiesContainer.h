/*
 * Describes a melee weapon purely as data, through two macro lists: one names the kinds of attack,
 * the other has a row for each stored property. The enum declaration and the class each expand a
 * list here, and the .cpp file expands the same lists again for the definitions, so a new row
 * reaches both sides from one edit. The class adds no handwritten methods; what it shares with
 * other weapons comes from BaseWeaponContainer. Its own properties are numbered 24 to 46 without a
 * gap.
 */
#pragma once
// MeleeWeaponPropertiesContainer: a melee attack (bat, fire punch, prod, tail nail): its kind, reach,
// aim limits, whether an accuracy meter is shown, what a hit does, and its effects, sounds and
// wind-up animation.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"

// Each entry is handed to whatever macro is passed as VALUE, so the list creates nothing until it
// is expanded. Every line but the last must end in a backslash, and a // comment placed inside the
// list would swallow the entries after it, because lines are joined before comments are removed.
#define ZN_MELEE_WEAPON_ENUM_VALUES(VALUE)                                                                             \
    VALUE(kNoMeleeType)                                                                                                \
    VALUE(kMeleeBaseballBat)                                                                                           \
    VALUE(kMeleeFirepunch)                                                                                             \
    VALUE(kMeleeProd)                                                                                                  \
    VALUE(kMeleeTailNail)
// Has to stand before the class, whose field list uses MeleeWeaponEnum as the type of MeleeType
// and names kNoMeleeType, without a scope, as its value.
ZN_DECLARE_RECORD_ENUM(MeleeWeaponEnum, ZN_MELEE_WEAPON_ENUM_VALUES)

#define ZN_MELEE_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                                      \
    FIELD(24, IsAimedWeapon, bool, false, false)                                                                       \
    FIELD(25, DamageIsPercentage, bool, false, false)                                                                  \
    FIELD(26, GribIsWeapon, bool, false, false)                                                                        \
    FIELD(27, InstantKill, bool, false, false)                                                                         \
    FIELD(28, AccuracyMeter, bool, true, true)                                                                         \
    FIELD(29, MeleeType, MeleeWeaponEnum, kNoMeleeType, kNoMeleeType)                                                  \
    FIELD(30, Radius, float, 0.0f, 0.0f)                                                                               \
    FIELD(31, MinAimAngle, float, 0.0f, 0.0f)                                                                          \
    FIELD(32, MaxAimAngle, float, 0.0f, 0.0f)                                                                          \
    FIELD(33, DischargeFX, XString, "", "")                                                                            \
    FIELD(34, DischargeSoundFX, XString, "", "")                                                                       \
    FIELD(35, GribCollisionFX, XString, "", "")                                                                        \
    FIELD(36, LandCollisionFX, XString, "", "")                                                                        \
    FIELD(37, ZNAnimWindup, XString, "", "")                                                                           \
    FIELD(38, LogicalPositionOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))             \
    FIELD(39, ImpulseDirection, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                  \
    FIELD(40, LogicalLaunchYOffset, float, 0.0f, 0.0f)                                                                 \
    FIELD(41, GribDamageMagnitude, float, 0.0f, 0.0f)                                                                  \
    FIELD(42, LandDamageMagnitude, float, 0.0f, 0.0f)                                                                  \
    FIELD(43, ImpulseMagnitude, float, 0.0f, 0.0f)                                                                     \
    FIELD(44, GribDamageRadius, float, 0.0f, 0.0f)                                                                     \
    FIELD(45, LandDamageRadius, float, 0.0f, 0.0f)                                                                     \
    FIELD(46, ImpulseRadius, float, 0.0f, 0.0f)

class MeleeWeaponPropertiesContainer : public BaseWeaponContainer
{
    // Each row gives a number, a name, a type and two values, which are equal in every row here.
    // AccuracyMeter is the one bool listed as true. The XVector3 values sit in parentheses because
    // the preprocessor does not treat braces as grouping: XVector3{0.0f, 0.0f, 0.0f} on its own
    // would be split at its two commas into three macro arguments. MinAimAngle and MaxAimAngle are
    // both listed as 0, so a weapon that is to be aimed over a range needs its own limits.
    ZN_DECLARE_RECORD(MeleeWeaponPropertiesContainer, BaseWeaponContainer, "{BBABF22F-C648-4F73-BA2B-01888EEF90ED}",
                      ZN_MELEE_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};
