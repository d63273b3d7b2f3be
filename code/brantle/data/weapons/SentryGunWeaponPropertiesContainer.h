/*
 * Gathers the settings of a sentry gun in one macro table, which the class expands here and the
 * .cpp file expands again for the definitions. The rows run in groups: names of effects and
 * sounds, then the magnitudes and radii of the damage and impulses, then heat, reload, range,
 * turret and health. Shots and the death explosion have separate numbers, so tuning one leaves the
 * other as it is. The class adds no handwritten methods to those of BaseWeaponContainer.
 */
#pragma once
// SentryGunWeaponPropertiesContainer: the sentry gun placed on the landscape: its effects and
// sounds, what its shots do, its death explosion, heating and reloading, target range, collision
// radius, turret speed and the energy it is placed with.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"

// Numbering starts at 24, as in the melee and payload tables on the same base class; the numbers
// may coincide because none of the three classes inherits from another. Each row lists an empty
// string or zero, so a gun gets its ranges, radii and health from the data that fills the record.
// WeaponReloadTime is the one whole number, and the other numeric rows are floats. Shots have both
// a magnitude and a radius for land damage, while the death group has only DeathLandDamageRadius,
// so code for that explosion finds no matching magnitude in this table.
#define ZN_SENTRY_GUN_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                                 \
    FIELD(24, ActivatedFx, XString, "", "")                                                                            \
    FIELD(25, ReloadFx, XString, "", "")                                                                               \
    FIELD(26, PreExplosionFx, XString, "", "")                                                                         \
    FIELD(27, DamageFx, XString, "", "")                                                                               \
    FIELD(28, ExplosionFx, XString, "", "")                                                                            \
    FIELD(29, FireFx, XString, "", "")                                                                                 \
    FIELD(30, SplishFx, XString, "", "")                                                                               \
    FIELD(31, SplashFx, XString, "", "")                                                                               \
    FIELD(32, SinkingFx, XString, "", "")                                                                              \
    FIELD(33, ReloadSfx, XString, "", "")                                                                              \
    FIELD(34, ExplosionSfx, XString, "", "")                                                                           \
    FIELD(35, FireSfx, XString, "", "")                                                                                \
    FIELD(36, SplashSfx, XString, "", "")                                                                              \
    FIELD(37, ShotImpulseMagnitude, float, 0.0f, 0.0f)                                                                 \
    FIELD(38, ShotImpulseRadius, float, 0.0f, 0.0f)                                                                    \
    FIELD(39, ShotLandDamageMagnitude, float, 0.0f, 0.0f)                                                              \
    FIELD(40, ShotLandDamageRadius, float, 0.0f, 0.0f)                                                                 \
    FIELD(41, ShotGribDamageMagnitude, float, 0.0f, 0.0f)                                                              \
    FIELD(42, ShotGribDamageRadius, float, 0.0f, 0.0f)                                                                 \
    FIELD(43, WeaponDamageRadius, float, 0.0f, 0.0f)                                                                   \
    FIELD(44, WeaponDamageMagnitude, float, 0.0f, 0.0f)                                                                \
    FIELD(45, DeathGribDamageMagnitude, float, 0.0f, 0.0f)                                                             \
    FIELD(46, DeathGribDamageRadius, float, 0.0f, 0.0f)                                                                \
    FIELD(47, DeathLandDamageRadius, float, 0.0f, 0.0f)                                                                \
    FIELD(48, DeathImpulseMagnitude, float, 0.0f, 0.0f)                                                                \
    FIELD(49, DeathImpulseRadius, float, 0.0f, 0.0f)                                                                   \
    FIELD(50, MaxWeaponTemp, float, 0.0f, 0.0f)                                                                        \
    FIELD(51, TempDelta, float, 0.0f, 0.0f)                                                                            \
    FIELD(52, WeaponReloadTime, uint32_t, 0, 0)                                                                        \
    FIELD(53, MinWeaponRange, float, 0.0f, 0.0f)                                                                       \
    FIELD(54, MaxWeaponRange, float, 0.0f, 0.0f)                                                                       \
    FIELD(55, LogicalLaunchZOffset, float, 0.0f, 0.0f)                                                                 \
    FIELD(56, CollisionRadius, float, 0.0f, 0.0f)                                                                      \
    FIELD(57, TurretRotationalVelocity, float, 0.0f, 0.0f)                                                             \
    FIELD(58, WeaponHealth, float, 0.0f, 0.0f)

class SentryGunWeaponPropertiesContainer : public BaseWeaponContainer
{
    // Class name, base and field list have to agree with those given to ZN_IMPLEMENT_RECORD in the
    // .cpp file. The GUID belongs to this class alone, so a new record copied from this one needs
    // a fresh GUID.
    ZN_DECLARE_RECORD(SentryGunWeaponPropertiesContainer, BaseWeaponContainer, "{41E05B6E-205C-463E-8AF0-9D011C3EEF70}",
                      ZN_SENTRY_GUN_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};
