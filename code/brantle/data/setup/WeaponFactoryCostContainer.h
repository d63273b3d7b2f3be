/*
 * Declares three price tables that share a base class but no fields. Each has its own list macro,
 * whose prices are floats starting at 0, and which both the declaration here and
 * ZN_IMPLEMENT_RECORD in the .cpp take. Five prices, for wind, poison, land damage radius, push
 * and Grib damage, occur in all three lists, but not under one number: WindCost is 1 for an
 * airstrike, 12 for a launched and 8 for a thrown weapon. A field number therefore has a meaning
 * only together with its table, and code that holds just the base type has no price member to
 * read.
 */
#pragma once
// The weapon factory's price tables: the price of each option, or per unit of each value, of
// an airstrike, a launched and a thrown weapon (the container values
// "WeaponFactoryAirstrikeCost", "WeaponFactoryLaunchedCost" and "WeaponFactoryThrownCost").
// WeaponFactoryCostContainer is their common base and holds no prices itself.
#include "code/brantle/data/records/GameRecord.h"

// A list without rows, because the record macros take a field list as an argument. It uses up no
// numbers, and each derived list starts at 0.
#define ZN_WEAPON_FACTORY_COST_FIELDS(FIELD, ARRAY)

// Gives the three tables a common type. A further table would derive from it and name it as the
// parent in both record macros, as the three below do.
class WeaponFactoryCostContainer : public XContainer
{
    ZN_DECLARE_RECORD(WeaponFactoryCostContainer, XContainer, "{64AABA32-6319-409D-8D94-B2CB5B4FB2FB}",
                      ZN_WEAPON_FACTORY_COST_FIELDS)
};

// Eight prices, 0 to 7. BombletCost is found in this list alone, and there is no price for power,
// homing, fuse or clusters. Detonation is priced for impact and for coming to rest, but not for
// the user setting it off, which only the thrown list has.
#define ZN_WEAPON_FACTORY_AIRSTRIKE_COST_FIELDS(FIELD, ARRAY)                                                          \
    FIELD(0, BombletCost, float, 0.0f, 0.0f)                                                                           \
    FIELD(1, WindCost, float, 0.0f, 0.0f)                                                                              \
    FIELD(2, DetonateImpactCost, float, 0.0f, 0.0f)                                                                    \
    FIELD(3, DetonateAtRestCost, float, 0.0f, 0.0f)                                                                    \
    FIELD(4, PoisonCost, float, 0.0f, 0.0f)                                                                            \
    FIELD(5, LandDamageRadiusCost, float, 0.0f, 0.0f)                                                                  \
    FIELD(6, PushCostCost, float, 0.0f, 0.0f)                                                                          \
    FIELD(7, GribDamageCost, float, 0.0f, 0.0f)

// A table that has been given no values prices each option at 0, since that is where its fields
// start.
class WeaponFactoryAirstrikeCostContainer : public WeaponFactoryCostContainer
{
    ZN_DECLARE_RECORD(WeaponFactoryAirstrikeCostContainer, WeaponFactoryCostContainer,
                      "{7758F5EF-436F-4D52-B771-D40F3152D0EF}", ZN_WEAPON_FACTORY_AIRSTRIKE_COST_FIELDS)
};

// The class name is spelled "Lanched"; its container value is "WeaponFactoryLaunchedCost".
#define ZN_WEAPON_FACTORY_LAUNCHED_COST_FIELDS(FIELD, ARRAY)                                                           \
    FIELD(0, MaxPowerCost, float, 0.0f, 0.0f)                                                                          \
    FIELD(1, PowersUpCost, float, 0.0f, 0.0f)                                                                          \
    FIELD(2, HomingCost, float, 0.0f, 0.0f)                                                                            \
    FIELD(3, HomingAvoidLandCost, float, 0.0f, 0.0f)                                                                   \
    FIELD(4, FuseAdjustableCost, float, 0.0f, 0.0f)                                                                    \
    FIELD(5, ClustersCost, float, 0.0f, 0.0f)                                                                          \
    FIELD(6, ClusterSpreadCost, float, 0.0f, 0.0f)                                                                     \
    FIELD(7, ClusterDetonateImpactCost, float, 0.0f, 0.0f)                                                             \
    FIELD(8, ClusterDetonateRest, float, 0.0f, 0.0f)                                                                   \
    FIELD(9, ClusterLandDamageRadiusCost, float, 0.0f, 0.0f)                                                           \
    FIELD(10, ClusterPushCostCost, float, 0.0f, 0.0f)                                                                  \
    FIELD(11, ClusterGribDamageCost, float, 0.0f, 0.0f)                                                                \
    FIELD(12, WindCost, float, 0.0f, 0.0f)                                                                             \
    FIELD(13, PoisonCost, float, 0.0f, 0.0f)                                                                           \
    FIELD(14, LandDamageRadiusCost, float, 0.0f, 0.0f)                                                                 \
    FIELD(15, PushCostCost, float, 0.0f, 0.0f)                                                                         \
    FIELD(16, GribDamageCost, float, 0.0f, 0.0f)

// Holds seventeen prices, as many as the thrown table, but not the same ones: PowersUpCost,
// HomingCost and HomingAvoidLandCost are here alone, while detonation is priced only for the
// clusters, not for the projectile itself.
class WeaponFactoryLanchedCostContainer : public WeaponFactoryCostContainer
{
    ZN_DECLARE_RECORD(WeaponFactoryLanchedCostContainer, WeaponFactoryCostContainer,
                      "{0F4C7347-D342-4CFD-AA55-4C59182405FE}", ZN_WEAPON_FACTORY_LAUNCHED_COST_FIELDS)
};

// Fourteen of these names also stand in the launched list; the three Detonate prices at 9 to 11
// are the ones it lacks. The two lists agree in number and name at 0 and from 13 to 16 (PoisonCost
// to GribDamageCost) and nowhere else: FuseAdjustableCost is 12 here but 4 there.
#define ZN_WEAPON_FACTORY_THROWN_COST_FIELDS(FIELD, ARRAY)                                                             \
    FIELD(0, MaxPowerCost, float, 0.0f, 0.0f)                                                                          \
    FIELD(1, ClustersCost, float, 0.0f, 0.0f)                                                                          \
    FIELD(2, ClusterSpreadCost, float, 0.0f, 0.0f)                                                                     \
    FIELD(3, ClusterDetonateImpactCost, float, 0.0f, 0.0f)                                                             \
    FIELD(4, ClusterDetonateRest, float, 0.0f, 0.0f)                                                                   \
    FIELD(5, ClusterLandDamageRadiusCost, float, 0.0f, 0.0f)                                                           \
    FIELD(6, ClusterPushCostCost, float, 0.0f, 0.0f)                                                                   \
    FIELD(7, ClusterGribDamageCost, float, 0.0f, 0.0f)                                                                 \
    FIELD(8, WindCost, float, 0.0f, 0.0f)                                                                              \
    FIELD(9, DetonateImpactCost, float, 0.0f, 0.0f)                                                                    \
    FIELD(10, DetonateUserCost, float, 0.0f, 0.0f)                                                                     \
    FIELD(11, DetonateAtRestCost, float, 0.0f, 0.0f)                                                                   \
    FIELD(12, FuseAdjustableCost, float, 0.0f, 0.0f)                                                                   \
    FIELD(13, PoisonCost, float, 0.0f, 0.0f)                                                                           \
    FIELD(14, LandDamageRadiusCost, float, 0.0f, 0.0f)                                                                 \
    FIELD(15, PushCostCost, float, 0.0f, 0.0f)                                                                         \
    FIELD(16, GribDamageCost, float, 0.0f, 0.0f)

// DetonateUserCost is the one price that neither other table has. The names do not follow one
// pattern: the clusters' price for detonating at rest is ClusterDetonateRest, the projectile's is
// DetonateAtRestCost.
class WeaponFactoryThrownCostContainer : public WeaponFactoryCostContainer
{
    // The class strings in these declarations all differ; a table made by copying one needs a
    // string of its own as well as its own field list.
    ZN_DECLARE_RECORD(WeaponFactoryThrownCostContainer, WeaponFactoryCostContainer,
                      "{60AB9C20-7EB7-44CE-A8E8-136B18FF1AE9}", ZN_WEAPON_FACTORY_THROWN_COST_FIELDS)
};
