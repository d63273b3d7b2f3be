/*
 * Declares the rule set of a match as records generated from field lists. Each list is a macro
 * taking FIELD and ARRAY, so the declaration here and the implementation in SchemeData.cpp expand
 * the same entries and cannot drift apart. A scheme keeps its match rules as plain values with
 * defaults, but refers to a separate settings record for each item, and those references default
 * to null. GetWeaponSettings fills them on demand, so code reading an item field directly has to
 * expect null. The collection then groups whole schemes by pointer.
 */
#pragma once
// Scheme records, the rule set of a match. WeaponSettingsData: one item's ammunition, crate
// chance and start delay. SchemeData: one scheme, the settings of every weapon, utility and
// mystery effect and some thirty rules (the working copy of a match is "GM.SchemeData").
// SchemeColective: a list of schemes (the save game's "DATA.Schemes" and "DATA.LockedSchemes").
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

// These defaults are what a newly made item shows, because GetWeaponSettings overrides them for
// skip-go alone. A first request for the bazooka gives Ammo 0, Crate 2, Delay 0, while skip-go
// gives -1, 0, 0. Changing the Crate default thus changes what is created on demand for 56 of the
// 57 items. The numbers are signed, which the -1 for skip-go relies on. Entry names also become
// part of member and accessor names, as in SetAmmo, so renaming an entry means changing its
// callers.
#define ZN_WEAPON_SETTINGS_DATA_FIELDS(FIELD, ARRAY)                                                                   \
    FIELD(0, Ammo, int32_t, 0, 0)                                                                                      \
    FIELD(1, Crate, int32_t, 2, 2)                                                                                     \
    FIELD(2, Delay, int32_t, 0, 0)

// The record does not know which item it describes: no id is stored, and only the scheme field
// holding it gives it a meaning. Putting one record into two fields would make both items share
// every later change. Using a single type for weapons, utilities and mystery effects is what lets
// the lookup table address all their fields with one pointer-to-member type. A derived settings
// class would not fit in unnoticed, since GetWeaponSettings accepts exactly this class when it
// creates a record.
class WeaponSettingsData : public XContainer
{
    // The GUID is more than a label: GetWeaponSettings creates its records by passing the class's
    // GUID to ZefCreateInstance, not by calling new. It must therefore be unique to this class. If
    // creation by that GUID yields nothing, or an object of another class, the item lookup returns
    // null even for a valid id.
    ZN_DECLARE_RECORD(WeaponSettingsData, XContainer, "{14AC2E16-1690-4397-BA75-204DAC1C563F}",
                      ZN_WEAPON_SETTINGS_DATA_FIELDS)
};

// Index 60 is spelled "ArtileryMode".
#define ZN_SCHEME_DATA_FIELDS(FIELD, ARRAY)                                                                            \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, Permanent, bool, false, false)                                                                            \
    FIELD(2, Lock, XString, "", "")                                                                                    \
    FIELD(3, Airstrike, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                             \
    FIELD(4, BananaBomb, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                            \
    FIELD(5, BaseballBat, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                           \
    FIELD(6, Bazooka, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                               \
    FIELD(7, ClusterGrenade, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                        \
    FIELD(8, DaredidoRodaze, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                        \
    FIELD(9, CrateShower, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                           \
    FIELD(10, CrateSpy, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                             \
    FIELD(11, DoubleDamage, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                         \
    FIELD(12, Dynamite, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                             \
    FIELD(13, FirePunch, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                            \
    FIELD(14, GasCanister, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                          \
    FIELD(15, Girder, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                               \
    FIELD(16, Grenade, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                              \
    FIELD(17, RidoViriVavoziv, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                      \
    FIELD(18, HomingMissile, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                        \
    FIELD(19, Jetpack, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                              \
    FIELD(20, Landmine, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                             \
    FIELD(21, NinjaRope, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                            \
    FIELD(22, OldWoman, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                             \
    FIELD(23, Parachute, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                            \
    FIELD(24, Prod, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                                 \
    FIELD(25, SelectGrib, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                           \
    FIELD(26, Sheep, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                                \
    FIELD(27, Shotgun, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                              \
    FIELD(28, SkipGo, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                               \
    FIELD(29, SuperSheep, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                           \
    FIELD(30, Redbull, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                              \
    FIELD(31, Flood, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                                \
    FIELD(32, Armour, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                               \
    FIELD(33, WeaponFactoryWeapon, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                  \
    FIELD(34, AlienAbduction, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                       \
    FIELD(35, Fatkins, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                              \
    FIELD(36, Scouser, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                              \
    FIELD(37, NoMoreNails, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                          \
    FIELD(38, PoisonArrow, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                          \
    FIELD(39, SentryGun, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                            \
    FIELD(40, SniperRifle, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                          \
    FIELD(41, SuperAirstrike, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                       \
    FIELD(42, BubbleTrouble, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                        \
    FIELD(43, Starburst, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                            \
    FIELD(44, Surrender, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                            \
    FIELD(45, MineLayerMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                     \
    FIELD(46, MineTripletMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                   \
    FIELD(47, BarrelTripletMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                 \
    FIELD(48, FloodMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                         \
    FIELD(49, DisarmMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                        \
    FIELD(50, TeleportMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                      \
    FIELD(51, QuickWalkMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                     \
    FIELD(52, LowGravityMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                    \
    FIELD(53, DoubleTurnTimeMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                \
    FIELD(54, HealthMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                        \
    FIELD(55, DamageMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                        \
    FIELD(56, SuperHealthMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                   \
    FIELD(57, SpecialWeaponMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                 \
    FIELD(58, BadPoisonMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                     \
    FIELD(59, GoodPoisonMystery, ZnRecordRef<WeaponSettingsData>, nullptr, nullptr)                                    \
    FIELD(60, ArtileryMode, int32_t, 0, 0)                                                                             \
    FIELD(61, TeleportIn, int32_t, 0, 0)                                                                               \
    FIELD(62, Wins, int32_t, 2, 2)                                                                                     \
    FIELD(63, GribSelect, int32_t, 0, 0)                                                                               \
    FIELD(64, GribHealth, int32_t, 100, 100)                                                                           \
    FIELD(65, RoundTime, int32_t, 1800000, 1800000)                                                                    \
    FIELD(66, TurnTime, int32_t, 30000, 30000)                                                                         \
    FIELD(67, Objects, int32_t, 3, 3)                                                                                  \
    FIELD(68, RandomCrateChancePerTurn, int32_t, 30, 30)                                                               \
    FIELD(69, MysteryChance, int32_t, 2, 2)                                                                            \
    FIELD(70, WeaponChance, int32_t, 2, 2)                                                                             \
    FIELD(71, UtilityChance, int32_t, 2, 2)                                                                            \
    FIELD(72, HealthChance, int32_t, 2, 2)                                                                             \
    FIELD(73, HealthInCrates, int32_t, 25, 25)                                                                         \
    FIELD(74, Stockpiling, int32_t, 0, 0)                                                                              \
    FIELD(75, SuddenDeath, int32_t, 0, 0)                                                                              \
    FIELD(76, WaterSpeed, int32_t, 2, 2)                                                                               \
    FIELD(77, DisplayTime, int32_t, 1, 1)                                                                              \
    FIELD(78, LandTime, int32_t, 3000, 3000)                                                                           \
    FIELD(79, RopeTime, int32_t, 5000, 5000)                                                                           \
    FIELD(80, FallDamage, int32_t, 1, 1)                                                                               \
    FIELD(81, HotSeat, int32_t, 10000, 10000)                                                                          \
    FIELD(82, Special, int32_t, 0, 0)                                                                                  \
    FIELD(83, MineFuse, int32_t, -1, -1)                                                                               \
    FIELD(84, HelpPanelDelay, int32_t, 3000, 3000)                                                                     \
    FIELD(85, MineFactoryOn, bool, true, true)                                                                         \
    FIELD(86, TelepadsOn, bool, true, true)                                                                            \
    FIELD(87, WindMaxStrength, int32_t, 10, 10)

// A null item field means that no settings have been stored for it yet, not that the item is
// forbidden. In a new scheme m_Bazooka is null; the first GetWeaponSettings(kWeaponBazooka) stores
// a record there, and the second returns that same record. Since a lookup may write, the method is
// not const and cannot be called on a const scheme. The returned pointer leads to the scheme's own
// record, so setting a value through it edits the scheme. Don't keep it beyond the scheme's life
// or past a replacement of that field.
class SchemeData : public XContainer
{
    // The list runs without gaps: 0 to 2 describe the scheme itself, 3 to 59 refer to item
    // settings, and 60 to 87 are the 28 rule values. Field indices are not inventory ids, so code
    // holding an id goes through GetWeaponSettings. Two similar names are easy to confuse:
    // SelectGrib (25) is the settings record of a utility, while GribSelect (63) is an integer
    // rule. An item added to the list also needs a row in kItemFields, or its id will find no
    // settings.
    ZN_DECLARE_RECORD(SchemeData, XContainer, "{3969DD6B-AF1A-40BF-BF2C-21E37C4BFCFE}", ZN_SCHEME_DATA_FIELDS)
public:
    // The item's settings, made on first request (Ammo 0, Crate 2, Delay 0; the skip-go
    // utility Ammo -1, Crate 0) and kept by the scheme. Lent, not counted. Null for an id
    // without settings (the markers, the cluster bomb and bananette, ids from 64 on): ids can
    // come from peers.
    WeaponSettingsData* GetWeaponSettings(uint32_t inventoryId);
};

// The class name is spelled "Colective".
#define ZN_SCHEME_COLECTIVE_FIELDS(FIELD, ARRAY) ARRAY(0, Schemes, SchemeData*)

// Schemes are held by pointer, so a change made to a scheme reached through the list is a change
// to the listed scheme itself, including any settings record that GetWeaponSettings adds to it.
// The class adds no search of its own: a caller that wants a scheme by its Name has to walk the
// array and compare. An empty list is a valid state.
class SchemeColective : public XContainer
{
    // The list macro must accept FIELD as well as ARRAY although it uses just the second, because
    // the record macros pass both to every list. Its index starts at 0 again, as the parent is
    // XContainer and not another record with fields; compare NetworkTeamData, whose own fields
    // continue after those of its parent. SchemeData has to be declared above this point, since
    // the array's element type names it.
    ZN_DECLARE_RECORD(SchemeColective, XContainer, "{DF13401E-8FC6-4450-8C7F-55C672A72725}", ZN_SCHEME_COLECTIVE_FIELDS)
};
