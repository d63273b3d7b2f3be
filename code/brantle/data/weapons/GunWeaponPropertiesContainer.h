/*
 * Declares the gun's tuning as one macro list of 39 fields added directly to the base weapon
 * record, without the payload records in between. It holds data only, and the code that fires the
 * gun reads the values from it. The class declares no Read, so reading goes through the base
 * class's version, with its check of the enumeration fields. The gun adds no enumeration of its
 * own, and no range check is declared here for its numbers.
 */
#pragma once
// GunWeaponPropertiesContainer: a hit-scan gun (the shotgun, the sniper rifle): its aiming, the
// bullets of one discharge and the time they take, range, accuracy, what a hit does, and the effects
// and sounds. Unlike a payload record, its aim limits are degrees.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"

// The indices run from 24, right after the base record's last, to 62 without a gap, so the next
// free one in this list is 63. WaitForSoundDelay is the only field whose default is not zero,
// false or empty: it starts at 1000. Three effects come as a magnitude and a radius, set apart in
// the list: Grib damage at 38 and 45, land damage at 40 and 46, impulse at 41 and 47.
// GribPoisonMagnitude at 39 has no radius of its own. Changing one of a pair calls for a look at
// the other.
#define ZN_GUN_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                                        \
    FIELD(24, IsAimedWeapon, bool, false, false)                                                                       \
    FIELD(25, IsAffectedByGravity, bool, false, false)                                                                 \
    FIELD(26, IsAffectedByWind, bool, false, false)                                                                    \
    FIELD(27, bCanDamageLand, bool, false, false)                                                                      \
    FIELD(28, bCanMoveBetweenShots, bool, false, false)                                                                \
    FIELD(29, ImpulseIsNormal, bool, false, false)                                                                     \
    FIELD(30, DamageIsPercentage, bool, false, false)                                                                  \
    FIELD(31, LaserEffect, bool, false, false)                                                                         \
    FIELD(32, Sniper, bool, false, false)                                                                              \
    FIELD(33, NumberOfBullets, uint32_t, 0, 0)                                                                         \
    FIELD(34, DischargeTime, uint32_t, 0, 0)                                                                           \
    FIELD(35, Range, uint32_t, 0, 0)                                                                                   \
    FIELD(36, WaitForSoundDelay, uint32_t, 1000, 1000)                                                                 \
    FIELD(37, Accuracy, float, 0.0f, 0.0f)                                                                             \
    FIELD(38, GribDamageMagnitude, float, 0.0f, 0.0f)                                                                  \
    FIELD(39, GribPoisonMagnitude, float, 0.0f, 0.0f)                                                                  \
    FIELD(40, LandDamageMagnitude, float, 0.0f, 0.0f)                                                                  \
    FIELD(41, ImpulseMagnitude, float, 0.0f, 0.0f)                                                                     \
    FIELD(42, BulletRadius, float, 0.0f, 0.0f)                                                                         \
    FIELD(43, MinAimAngle, float, 0.0f, 0.0f)                                                                          \
    FIELD(44, MaxAimAngle, float, 0.0f, 0.0f)                                                                          \
    FIELD(45, GribDamageRadius, float, 0.0f, 0.0f)                                                                     \
    FIELD(46, LandDamageRadius, float, 0.0f, 0.0f)                                                                     \
    FIELD(47, ImpulseRadius, float, 0.0f, 0.0f)                                                                        \
    FIELD(48, LogicalLaunchYOffset, float, 0.0f, 0.0f)                                                                 \
    FIELD(49, DischargeFX, XString, "", "")                                                                            \
    FIELD(50, DischargeEndFX, XString, "", "")                                                                         \
    FIELD(51, SecondaryDischargeFX, XString, "", "")                                                                   \
    FIELD(52, SecondaryDischargeFXLocator, XString, "", "")                                                            \
    FIELD(53, DischargeSoundFX, XString, "", "")                                                                       \
    FIELD(54, DischargeEndSoundFX, XString, "", "")                                                                    \
    FIELD(55, GribCollisionFX, XString, "", "")                                                                        \
    FIELD(56, LandCollisionFX, XString, "", "")                                                                        \
    FIELD(57, WaterCollisionFX, XString, "", "")                                                                       \
    FIELD(58, LogicalPositionOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))             \
    FIELD(59, ImpulseDirection, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                  \
    FIELD(60, DischargeFXZOffset, float, 0.0f, 0.0f)                                                                   \
    FIELD(61, KickSize, float, 0.0f, 0.0f)                                                                             \
    FIELD(62, KickFrequency, uint32_t, 0, 0)

// An unset record is a valid object but not a usable gun: its NumberOfBullets, Range and Accuracy
// are 0. MinAimAngle and MaxAimAngle are both 0 as well, which leaves a single angle between them,
// and ImpulseDirection is the zero vector, which names no direction. A new gun's data therefore
// has to set these itself wherever it relies on them.
class GunWeaponPropertiesContainer : public BaseWeaponContainer
{
    // The expansion gives each list entry a member of the listed type. NumberOfBullets,
    // DischargeTime, Range, WaitForSoundDelay and KickFrequency are unsigned, so subtracting a
    // larger value from one wraps round to a huge number instead of going below 0: 0 - 1 gives
    // 4294967295.
    ZN_DECLARE_RECORD(GunWeaponPropertiesContainer, BaseWeaponContainer, "{B1C91672-83E3-4853-9607-3E1DABAEDA6C}",
                      ZN_GUN_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};
