/*
 * Declares the record that describes one weapon part, with four enums for its kind, detonation,
 * look and launch. Each enum, and the record itself, is written once as a list macro, which both
 * the declaring macro here and the implementing macro in the .cpp take, so the two sides cannot
 * drift apart. The lists are mere text until a macro expands them; the enums must stand above the
 * class, whose fields use them as types and starting values. FactoryPayloadTextName ties the look
 * to the game's texts by using the enumerator's value as an index into the payload names.
 */
#pragma once
// WeaponFactoryContainer: one part of a weapon built in the weapon factory (the projectile or
// its cluster part): how it is launched and goes off, its damage, push, effects and look.
// Network play sends these records; the weapon code builds the factory weapon from them.
#include "code/brantle/data/records/GameRecord.h"

#include <cstdint>
#include <string>

// A list macro calls VALUE once for each enumerator, so a name added here reaches both the
// declaration below and the implementation in the .cpp. This list and the detonation list hold
// real choices alone, while the payload and launch lists close with an end marker, kWP_LAST and
// kWL_LauchLAST; a new entry there belongs before the marker. For payloads this shows at once:
// FactoryPayloadTextName treats values from kWP_LAST up as out of range, so a look listed after it
// would be named as the classic bomb.
#define ZN_WEAPON_FACTORY_TYPES(VALUE) VALUE(kWT_Projectile) VALUE(kWT_Cluster)
// Tells the two parts of a weapon apart. Both are the same record class, so a cluster part also
// carries the projectile's fields and the other way round; a new record is kWT_Projectile until
// its Type is set. The enums below are declared in the same way, but in the payload enum the
// spelling counts as well: FactoryPayloadTextName drops the first four characters and puts the
// rest into a text id, so renaming kWP_Banana would ask for a different text without a compile
// error.
ZN_DECLARE_RECORD_ENUM(WeaponFactoryTypeEnum, ZN_WEAPON_FACTORY_TYPES)

// clang-format off
#define ZN_WEAPON_FACTORY_DETONATIONS(VALUE) \
    VALUE(kWD_Impact)                        \
    VALUE(kWD_Fused)                         \
    VALUE(kWD_FirePress)                     \
    VALUE(kWD_AtRest)
// clang-format on
ZN_DECLARE_RECORD_ENUM(WeaponFactoryDetonateEnum, ZN_WEAPON_FACTORY_DETONATIONS)

// The look of a projectile; kWP_LAST ends the list.
// clang-format off
#define ZN_WEAPON_PAYLOADS(VALUE) \
    VALUE(kWP_8ball)              \
    VALUE(kWP_Banana)             \
    VALUE(kWP_Baseball)           \
    VALUE(kWP_Bazookashell)       \
    VALUE(kWP_Beans)              \
    VALUE(kWP_Beechball)          \
    VALUE(kWP_Bomb2)              \
    VALUE(kWP_Book)               \
    VALUE(kWP_Boot)               \
    VALUE(kWP_BowlingBall)        \
    VALUE(kWP_Brick)              \
    VALUE(kWP_Burger)             \
    VALUE(kWP_C4)                 \
    VALUE(kWP_Canary)             \
    VALUE(kWP_Cheese)             \
    VALUE(kWP_Chicken)            \
    VALUE(kWP_Classic)            \
    VALUE(kWP_Cluster)            \
    VALUE(kWP_Dice)               \
    VALUE(kWP_Doll)               \
    VALUE(kWP_Donut)              \
    VALUE(kWP_Dumbell)            \
    VALUE(kWP_Easterhead)         \
    VALUE(kWP_Eyeball)            \
    VALUE(kWP_Fish)               \
    VALUE(kWP_Foot)               \
    VALUE(kWP_Globe)              \
    VALUE(kWP_Grenade)            \
    VALUE(kWP_Hamster)            \
    VALUE(kWP_Hotdog)             \
    VALUE(kWP_Kitten)             \
    VALUE(kWP_Looroll)            \
    VALUE(kWP_MagicBullet)        \
    VALUE(kWP_Meat)               \
    VALUE(kWP_Mingvase)           \
    VALUE(kWP_Monkey)             \
    VALUE(kWP_MorningStar)        \
    VALUE(kWP_Nut)                \
    VALUE(kWP_Parcel)             \
    VALUE(kWP_Penguin)            \
    VALUE(kWP_Pineapple)          \
    VALUE(kWP_Poo)                \
    VALUE(kWP_Present)            \
    VALUE(kWP_Rabbit)             \
    VALUE(kWP_RazorBall)          \
    VALUE(kWP_Twistcube)          \
    VALUE(kWP_ShrunkenHead)       \
    VALUE(kWP_Sickbucket)         \
    VALUE(kWP_Skull)              \
    VALUE(kWP_Snowglobe)          \
    VALUE(kWP_Teeth)              \
    VALUE(kWP_Tonweight)          \
    VALUE(kWP_USfootball)         \
    VALUE(kWP_Bullet)             \
    VALUE(kWP_Bomb)               \
    VALUE(kWP_Rocket)             \
    VALUE(kWP_Lazer)              \
    VALUE(kWP_LAST)
// clang-format on
ZN_DECLARE_RECORD_ENUM(WeaponPayLoadEnum, ZN_WEAPON_PAYLOADS)

// clang-format off
#define ZN_WEAPON_FACTORY_LAUNCHES(VALUE) \
    VALUE(kWL_Bomber)                     \
    VALUE(kWL_Launched)                   \
    VALUE(kWL_Thrown)                     \
    VALUE(kWL_Dropped)                    \
    VALUE(kWL_LauchLAST)
// clang-format on
ZN_DECLARE_RECORD_ENUM(WeaponFactoryLaunchEnum, ZN_WEAPON_FACTORY_LAUNCHES)

#define ZN_WEAPON_FACTORY_FIELDS(FIELD, ARRAY)                                                                         \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, Type, WeaponFactoryTypeEnum, kWT_Projectile, kWT_Projectile)                                              \
    FIELD(2, Detonate, WeaponFactoryDetonateEnum, kWD_Fused, kWD_Fused)                                                \
    FIELD(3, Homing, bool, false, false)                                                                               \
    FIELD(4, HomingAvoidLand, bool, false, false)                                                                      \
    FIELD(5, EffectedByWind, bool, false, false)                                                                       \
    FIELD(6, FireOnGround, bool, false, false)                                                                         \
    FIELD(7, Poison, bool, false, false)                                                                               \
    FIELD(8, RetreatTime, int32_t, -1, -1)                                                                             \
    FIELD(9, GribDamageRadius, float, 0.75f, 0.75f)                                                                    \
    FIELD(10, GribDamageMagnitude, float, 0.75f, 0.75f)                                                                \
    FIELD(11, LandDamageRadius, float, 0.6f, 0.6f)                                                                     \
    FIELD(12, ProjectileCollisionRadius, float, 1.0f, 1.0f)                                                            \
    FIELD(13, Push, float, 0.6f, 0.6f)                                                                                 \
    FIELD(14, FuseTime, int32_t, -1, -1)                                                                               \
    ARRAY(15, GraphicalResourceID, XString)                                                                            \
    ARRAY(16, GraphicalLocatorID, XString)                                                                             \
    FIELD(17, LaunchFX, XString, "", "")                                                                               \
    FIELD(18, ArielFX, XString, "", "")                                                                                \
    FIELD(19, DetonationFX, XString, "EffectExplosion", "EffectExplosion")                                             \
    FIELD(20, PayloadResourceId, WeaponPayLoadEnum, kWP_Classic, kWP_Classic)                                          \
    FIELD(21, ProjectileLaunchType, WeaponFactoryLaunchEnum, kWL_Thrown, kWL_Thrown)                                   \
    FIELD(22, ProjectilePowersUp, bool, true, true)                                                                    \
    FIELD(23, ProjectileNumClusters, uint32_t, 0, 0)                                                                   \
    FIELD(24, ProjectileMaxPower, float, 1.0f, 1.0f)                                                                   \
    FIELD(25, ClusterSpread, float, 0.3f, 0.3f)                                                                        \
    FIELD(26, ClusterMaxSpeed, float, 0.0f, 0.0f)

class WeaponFactoryContainer : public XContainer
{
    // Each FIELD row gives a member its number, name, type and starting value; the ARRAY rows
    // carry no starting value. The last two arguments of a FIELD row agree throughout this list,
    // so change them together. The numbers run from 0 to 26, each used once, which makes 27 the
    // next free one. A record left as it was made describes a thrown, fused projectile with the
    // classic look, which powers up, has no clusters and holds -1 in RetreatTime and FuseTime.
    ZN_DECLARE_RECORD(WeaponFactoryContainer, XContainer, "{204236A5-4DF4-4F60-9097-4FA887D5C74D}",
                      ZN_WEAPON_FACTORY_FIELDS)
};

// The text id that names a payload in the factory: "FETXT." and the enumerator's name without its
// "kWP_", five of them with names of their own; a value outside the table names the classic bomb.
std::string FactoryPayloadTextName(uint32_t payload);
