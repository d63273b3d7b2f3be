/*
 * Defines the numbering that weapons, utilities and mystery effects share, and the means to get
 * from such a number to a record member. One macro lists the enumerators, and their order alone
 * sets the values. A second macro pairs the ids that have a stored amount with a field name,
 * leaving each user to decide what to generate from a pair. The table template at the end holds
 * the result: WeaponInventory fills one at compile time by expanding the pairs, then indexes it
 * with ids at run time. Adding an item that can be held therefore means extending both lists and
 * the record's own fields.
 */
#pragma once
// WeaponNameEnum: the inventory id of every weapon, utility and mystery-crate effect. Weapons
// are 1 to 31 between the markers 0 and 32, utilities 34 to 46 between 33 and 47, mystery
// effects 49 to 63 between 48 and 64; kInventorySize counts the inventory slots (ids 0 to 64);
// kWeaponUndefined means no weapon (and, where an operation takes an id, the Grib's current
// one). An enumerator's name is also the data name of the weapon's property record.
#include "code/brantle/data/records/GameRecord.h"

// An entry's value is its position, counted from 0: kWeaponBazooka comes second and is 1,
// kUtilityGirder is 34. Inserting or moving an entry renumbers the ones after it, so data or
// tables that hold plain numbers would then point at other items. The order also differs from the
// inventory record's field numbers, where Starburst is 30 although its id is 20. kInventorySize
// works as a count only because it directly follows the last slot, 64. Inside the list a comment
// starting with two slashes would swallow the rest of the macro, since the backslashes join the
// lines first.
#define ZN_WEAPON_NAMES(VALUE)                                                                                         \
    VALUE(kWeaponOneBeforeFirst)                                                                                       \
    VALUE(kWeaponBazooka)                                                                                              \
    VALUE(kWeaponGrenade)                                                                                              \
    VALUE(kWeaponClusterGrenade)                                                                                       \
    VALUE(kWeaponAirstrike)                                                                                            \
    VALUE(kWeaponDynamite)                                                                                             \
    VALUE(kWeaponRidoViriVavoziv)                                                                                      \
    VALUE(kWeaponBananaBomb)                                                                                           \
    VALUE(kWeaponLandmine)                                                                                             \
    VALUE(kWeaponShotgun)                                                                                              \
    VALUE(kWeaponBaseballBat)                                                                                          \
    VALUE(kWeaponProd)                                                                                                 \
    VALUE(kWeaponFirePunch)                                                                                            \
    VALUE(kWeaponHomingMissile)                                                                                        \
    VALUE(kWeaponFlood)                                                                                                \
    VALUE(kWeaponSheep)                                                                                                \
    VALUE(kWeaponGasCanister)                                                                                          \
    VALUE(kWeaponOldWoman)                                                                                             \
    VALUE(kWeaponDaredidoRodaze)                                                                                       \
    VALUE(kWeaponSuperSheep)                                                                                           \
    VALUE(kWeaponStarburst)                                                                                            \
    VALUE(kWeaponFactoryWeapon)                                                                                        \
    VALUE(kWeaponAlienAbduction)                                                                                       \
    VALUE(kWeaponFatkins)                                                                                              \
    VALUE(kWeaponScouser)                                                                                              \
    VALUE(kWeaponNoMoreNails)                                                                                          \
    VALUE(kWeaponPoisonArrow)                                                                                          \
    VALUE(kWeaponSentryGun)                                                                                            \
    VALUE(kWeaponSniperRifle)                                                                                          \
    VALUE(kWeaponSuperAirstrike)                                                                                       \
    VALUE(kWeaponClusterBomb)                                                                                          \
    VALUE(kWeaponBananette)                                                                                            \
    VALUE(kWeaponOneAfterLast)                                                                                         \
    VALUE(kUtilityOneBeforeFirst)                                                                                      \
    VALUE(kUtilityGirder)                                                                                              \
    VALUE(kUtilityNinjaRope)                                                                                           \
    VALUE(kUtilityParachute)                                                                                           \
    VALUE(kUtilityJetpack)                                                                                             \
    VALUE(kUtilitySkipGo)                                                                                              \
    VALUE(kUtilitySurrender)                                                                                           \
    VALUE(kUtilityChangeGrib)                                                                                          \
    VALUE(kUtilityRedbull)                                                                                             \
    VALUE(kUtilityBubbleTrouble)                                                                                       \
    VALUE(kUtilityDoubleDamage)                                                                                        \
    VALUE(kUtilityCrateShower)                                                                                         \
    VALUE(kUtilityCrateSpy)                                                                                            \
    VALUE(kUtilityArmour)                                                                                              \
    VALUE(kUtilityOneAfterLast)                                                                                        \
    VALUE(kMysteryOneBeforeFirst)                                                                                      \
    VALUE(kMysteryMineLayer)                                                                                           \
    VALUE(kMysteryMineTriplet)                                                                                         \
    VALUE(kMysteryBarrelTriplet)                                                                                       \
    VALUE(kMysteryFlood)                                                                                               \
    VALUE(kMysteryDisarm)                                                                                              \
    VALUE(kMysteryTeleport)                                                                                            \
    VALUE(kMysteryQuickWalk)                                                                                           \
    VALUE(kMysteryLowGravity)                                                                                          \
    VALUE(kMysteryDoubleTurnTime)                                                                                      \
    VALUE(kMysteryHealth)                                                                                              \
    VALUE(kMysteryDamage)                                                                                              \
    VALUE(kMysterySuperHealth)                                                                                         \
    VALUE(kMysterySpecialWeapon)                                                                                       \
    VALUE(kMysteryBadPoison)                                                                                           \
    VALUE(kMysteryGoodPoison)                                                                                          \
    VALUE(kMysteryOneAfterLast)                                                                                        \
    VALUE(kInventorySize)                                                                                              \
    VALUE(kWeaponUndefined)                                                                                            \
    VALUE(kWeaponTerminal)

// The assertions below pin the points where the ranges meet, because the list itself carries no
// numbers. A weapon added before kWeaponOneAfterLast would move that marker from 32 to 33 and stop
// the build, which is the cue to check whatever depends on the ranges before changing the expected
// values. Two entries swapped within one range leave these markers alone and still compile, so the
// order inside a range has to be kept by hand. The expected values belong together: one more
// weapon raises all six of them by one.
ZN_DECLARE_RECORD_ENUM(WeaponNameEnum, ZN_WEAPON_NAMES)

static_assert(kWeaponOneAfterLast == 32 && kUtilityArmour == 46 && kMysteryOneAfterLast == 64 && kInventorySize == 65 &&
              kWeaponUndefined == 66 && kWeaponTerminal == 67);

// The enumerator name of an id ("kWeaponBazooka"); null at or beyond kWeaponTerminal.
const char* ZnWeaponName(uint32_t id);

// The weapons and utilities that an inventory id reaches, with the field of each in the
// inventory, delay and permission records (Allow<Name> in the Grib record). Ids not listed
// (0, 30 to 33, 43 to 64) reach no inventory or delay field.
#define ZN_INVENTORY_IDS(ID)                                                                                           \
    ID(kWeaponBazooka, Bazooka)                                                                                        \
    ID(kWeaponGrenade, Grenade)                                                                                        \
    ID(kWeaponClusterGrenade, ClusterGrenade)                                                                          \
    ID(kWeaponAirstrike, Airstrike)                                                                                    \
    ID(kWeaponDynamite, Dynamite)                                                                                      \
    ID(kWeaponRidoViriVavoziv, RidoViriVavoziv)                                                                        \
    ID(kWeaponBananaBomb, BananaBomb)                                                                                  \
    ID(kWeaponLandmine, Landmine)                                                                                      \
    ID(kWeaponShotgun, Shotgun)                                                                                        \
    ID(kWeaponBaseballBat, BaseballBat)                                                                                \
    ID(kWeaponProd, Prod)                                                                                              \
    ID(kWeaponFirePunch, FirePunch)                                                                                    \
    ID(kWeaponHomingMissile, HomingMissile)                                                                            \
    ID(kWeaponFlood, Flood)                                                                                            \
    ID(kWeaponSheep, Sheep)                                                                                            \
    ID(kWeaponGasCanister, GasCanister)                                                                                \
    ID(kWeaponOldWoman, OldWoman)                                                                                      \
    ID(kWeaponDaredidoRodaze, DaredidoRodaze)                                                                          \
    ID(kWeaponSuperSheep, SuperSheep)                                                                                  \
    ID(kWeaponStarburst, Starburst)                                                                                    \
    ID(kWeaponFactoryWeapon, WeaponFactoryWeapon)                                                                      \
    ID(kWeaponAlienAbduction, AlienAbduction)                                                                          \
    ID(kWeaponFatkins, Fatkins)                                                                                        \
    ID(kWeaponScouser, Scouser)                                                                                        \
    ID(kWeaponNoMoreNails, NoMoreNails)                                                                                \
    ID(kWeaponPoisonArrow, PoisonArrow)                                                                                \
    ID(kWeaponSentryGun, SentryGun)                                                                                    \
    ID(kWeaponSniperRifle, SniperRifle)                                                                                \
    ID(kWeaponSuperAirstrike, SuperAirstrike)                                                                          \
    ID(kUtilityGirder, Girder)                                                                                         \
    ID(kUtilityNinjaRope, NinjaRope)                                                                                   \
    ID(kUtilityParachute, Parachute)                                                                                   \
    ID(kUtilityJetpack, Jetpack)                                                                                       \
    ID(kUtilitySkipGo, SkipGo)                                                                                         \
    ID(kUtilitySurrender, Surrender)                                                                                   \
    ID(kUtilityChangeGrib, ChangeGrib)                                                                                 \
    ID(kUtilityRedbull, Redbull)                                                                                       \
    ID(kUtilityBubbleTrouble, BubbleTrouble)

// A table from inventory id (0 to 64) to a member of Record, built from ZN_INVENTORY_IDS.
template <class Member, size_t N = kInventorySize> struct ZnInventoryFieldTable
{
    // The empty braces set the members to null, so an id that the filling code skips is
    // recognisable later. The array is indexed by the id itself, gaps included, which makes a
    // lookup a single access: for the inventory, Fields[34] points at m_Girder while Fields[33], a
    // marker, stays null. It is public because the code that builds a table assigns to it
    // directly; the index operator only hands out copies. When the table is built as a constant,
    // as kAmountFields is, writing an id of N or more is a compile error instead of a stray write.
    Member Fields[N] = {};
    // Null stands for two cases at once: an id inside the table that has no field, and an id past
    // its end. With the default N, 43 gives null because nothing was assigned there, and
    // kWeaponUndefined, 66, gives null because of the range test. A negative number passed in
    // converts to a large unsigned one and fails the same test. Callers must check the result
    // before applying it to a record, since using a null member pointer is undefined behaviour;
    // GetAmount answers 0 in that case and TakeOne answers false. Member has to be a type that
    // null converts to, such as a pointer to member.
    constexpr Member operator[](uint32_t id) const { return id < N ? Fields[id] : nullptr; }
};
