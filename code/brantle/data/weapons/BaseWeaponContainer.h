/*
 * Declares the weapon kinds and the root weapon record from two macro lists, which the .cpp
 * expands again to implement them, so a kind or field is added in one place. Each FIELD entry
 * gives an index, a name, a type and its default written twice. The indices 0 to 23 are taken here
 * and derived records number on from their parent: the gun record starts at 24. Stored data comes
 * in through Read, which checks the enumeration fields, here WeaponType alone.
 */
#pragma once
// BaseWeaponContainer: what every weapon, utility and payload property record shares (the data
// value named after the weapon, "kWeaponBazooka" say): the name shown, the held model, the kind of
// weapon, launch timing in milliseconds, the first-person look, rumble strengths, the retreat time
// override and the Grib's animations with the weapon. Derived property records add the tuning of
// payloads, guns, melee attacks and the sentry gun.
#include "code/brantle/data/records/GameRecord.h"

// No entry carries a number of its own, so the order of the list counts: a new kind put in the
// middle could shift the ones after it, and with them the meaning of stored values. Adding at the
// end leaves the present positions alone. kNoType stands first and is also the default of
// WeaponType, so a record that sets no kind holds a valid one.
#define ZN_WEAPON_TYPE_ENUM_VALUES(VALUE)                                                                              \
    VALUE(kNoType)                                                                                                     \
    VALUE(kUtility)                                                                                                    \
    VALUE(kProjectile)                                                                                                 \
    VALUE(kTargetted)                                                                                                  \
    VALUE(kThrown)                                                                                                     \
    VALUE(kMelee)                                                                                                      \
    VALUE(kEnvironment)                                                                                                \
    VALUE(kHitscan)                                                                                                    \
    VALUE(kAnimal)                                                                                                     \
    VALUE(kControlled)                                                                                                 \
    VALUE(kStrike)                                                                                                     \
    VALUE(kMovement)
// This has to stand before the class, because expanding the field list there needs both the type
// WeaponTypeEnum and its value kNoType.
ZN_DECLARE_RECORD_ENUM(WeaponTypeEnum, ZN_WEAPON_TYPE_ENUM_VALUES)

#define ZN_BASE_WEAPON_CONTAINER_FIELDS(FIELD, ARRAY)                                                                  \
    FIELD(0, DisplayName, XString, "", "")                                                                             \
    FIELD(1, WeaponGraphicsResourceID, XString, "", "")                                                                \
    FIELD(2, WeaponType, WeaponTypeEnum, kNoType, kNoType)                                                             \
    FIELD(3, DefaultPreference, float, 0.0f, 0.0f)                                                                     \
    FIELD(4, CurrentPreference, float, 0.0f, 0.0f)                                                                     \
    FIELD(5, LaunchDelay, uint32_t, 0, 0)                                                                              \
    FIELD(6, PostLaunchDelay, uint32_t, 0, 0)                                                                          \
    FIELD(7, FirstPersonOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                  \
    FIELD(8, FirstPersonScale, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                   \
    FIELD(9, FirstPersonFiringParticleEffect, XString, "", "")                                                         \
    FIELD(10, HoldParticleFX, XString, "", "")                                                                         \
    FIELD(11, DisplayInFirstPerson, bool, false, false)                                                                \
    FIELD(12, CanBeFiredWhenGribMoving, bool, false, false)                                                            \
    FIELD(13, RumbleLight, uint8_t, 0, 0)                                                                              \
    FIELD(14, RumbleHeavy, uint8_t, 0, 0)                                                                              \
    FIELD(15, CanBeUsedWhenTailNailed, bool, false, false)                                                             \
    FIELD(16, RetreatTimeOverride, int32_t, -1, -1)                                                                    \
    FIELD(17, ZNAnimDraw, XString, "", "")                                                                             \
    FIELD(18, ZNAnimAim, XString, "", "")                                                                              \
    FIELD(19, ZNAnimFire, XString, "", "")                                                                             \
    FIELD(20, ZNAnimHolding, XString, "", "")                                                                          \
    FIELD(21, ZNAnimEndFire, XString, "", "")                                                                          \
    FIELD(22, ZNAnimTaunt, XString, "", "")                                                                            \
    FIELD(23, ZNAnimTargetSelected, XString, "", "")

class BaseWeaponContainer : public XContainer
{
    // The field list becomes members here, named with the prefix m_. The XVector3 defaults stand
    // in parentheses because the preprocessor does not treat braces as grouping: without them, the
    // commas in {0.0f, 0.0f, 0.0f} would split one default into three arguments. Two defaults need
    // care in a record that leaves them unset: FirstPersonScale is 0 on each axis, not 1, and
    // RetreatTimeOverride is -1, which keeps a stored 0 distinct from the default. A new base
    // field cannot take index 24 without sharing it with the gun record's IsAimedWeapon.
    ZN_DECLARE_RECORD(BaseWeaponContainer, XContainer, "{68E67044-6833-422C-9DA8-FE96AD0889C5}",
                      ZN_BASE_WEAPON_CONTAINER_FIELDS)
public:
    // Enumerations out of their range are refused when the record is read.
    ZefResult Read(XObjectInputStream* stream) override;
};
