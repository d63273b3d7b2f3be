/*
 * Declares the per-Grib match record, its physics states and the names of its status bits. The
 * record is mostly plain data: one macro list describes 106 fields, numbered 0 to 105, and the
 * class declaration and the .cpp both expand it. The state enum and the weapon enum have to be
 * known before the class, because fields and their starting values use them. The one method,
 * IsWeaponAllowed, reads the Allow fields by inventory id, so callers need not know which field
 * belongs to which item.
 */
#pragma once
// GribDataContainer: the state of one Grib during a match ("Grib.Data%.2d", Grib slots 0 to
// 15): identity, physics, weapon settings, energy, pending damage and poison, one permission
// flag per weapon and utility, and two bit sets of status flags.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

// The list is expanded by the declaration below and again by ZN_IMPLEMENT_RECORD_ENUM in the .cpp,
// so a new state is added in this one place. There is no closing count entry like kURT_NumTypes:
// the last entry, kGPS_Undefined, is a real value and the one a new record starts in. A Grib
// therefore does not begin as kGPS_Ambulatory; some code has to put it into that state.
#define ZN_GRIB_PHYSICS_STATES(VALUE)                                                                                  \
    VALUE(kGPS_Ambulatory)                                                                                             \
    VALUE(kGPS_DetectJump)                                                                                             \
    VALUE(kGPS_Ballistic)                                                                                              \
    VALUE(kGPS_Sliding)                                                                                                \
    VALUE(kGPS_Vaulting)                                                                                               \
    VALUE(kGPS_Override)                                                                                               \
    VALUE(kGPS_Passive)                                                                                                \
    VALUE(kGPS_DeathThroes)                                                                                            \
    VALUE(kGPS_DrownFloat)                                                                                             \
    VALUE(kGPS_Undefined)
// Has to stand before the class, since the PhysicsState field uses this type and names
// kGPS_Undefined without a qualifier as its starting value.
ZN_DECLARE_RECORD_ENUM(ZNGribPhysicsStateEnum, ZN_GRIB_PHYSICS_STATES)

// WeaponAngle, WeaponFuse and WeaponHerd describe a schema default of 0 while a new record
// holds 0.6, 3 and 3.
#define ZN_GRIB_DATA_FIELDS(FIELD, ARRAY)                                                                              \
    FIELD(0, Name, XString, "", "")                                                                                    \
    FIELD(1, Active, bool, false, false)                                                                               \
    FIELD(2, PlayedInGame, bool, false, false)                                                                         \
    FIELD(3, Position, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                           \
    FIELD(4, ForcedCameraOffset, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                 \
    FIELD(5, Velocity, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                           \
    FIELD(6, Aftertouch, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                         \
    FIELD(7, InputImpulse, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                       \
    FIELD(8, Acceleration, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                       \
    FIELD(9, SupportNormal, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                      \
    FIELD(10, Orientation, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                       \
    FIELD(11, AngularVelocity, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                   \
    FIELD(12, ControlX, float, 0.0f, 0.0f)                                                                             \
    FIELD(13, ControlY, float, 0.0f, 0.0f)                                                                             \
    FIELD(14, LastLogicalUpdate, uint32_t, 0, 0)                                                                       \
    FIELD(15, SupportFrame, uint16_t, 0, 0)                                                                            \
    FIELD(16, SupportVoxel, uint16_t, 0, 0)                                                                            \
    FIELD(17, WeaponAngle, float, 0.6f, 0.0f)                                                                          \
    FIELD(18, WeaponFuse, uint32_t, 3, 0)                                                                              \
    FIELD(19, WeaponIsBounceMax, bool, false, false)                                                                   \
    FIELD(20, WeaponHerd, uint32_t, 3, 0)                                                                              \
    FIELD(21, TeamIndex, uint8_t, 0, 0)                                                                                \
    FIELD(22, PositionInTeam, uint8_t, 0, 0)                                                                           \
    FIELD(23, PhysicsOverride, uint32_t, 0, 0)                                                                         \
    FIELD(24, Flags, uint32_t, 0, 0)                                                                                   \
    FIELD(25, PhysicsState, ZNGribPhysicsStateEnum, kGPS_Undefined, kGPS_Undefined)                                    \
    FIELD(26, WeaponIndex, WeaponNameEnum, kWeaponBazooka, kWeaponBazooka)                                             \
    FIELD(27, InitialEnergy, int32_t, 0, 0)                                                                            \
    FIELD(28, Energy, uint16_t, 0, 0)                                                                                  \
    FIELD(29, CPUFixedWeapon, uint8_t, 0, 0)                                                                           \
    FIELD(30, CPUActionRadius, uint16_t, 0, 0)                                                                         \
    FIELD(31, ArtilleryMode, bool, false, false)                                                                       \
    FIELD(32, PoisonRate, uint32_t, 0, 0)                                                                              \
    FIELD(33, PendingPoison, uint32_t, 0, 0)                                                                           \
    FIELD(34, PlaceGribAtPosition, bool, false, false)                                                                 \
    ARRAY(35, PoolDamagePending, int32_t)                                                                              \
    FIELD(36, SfxBankName, XString, "", "")                                                                            \
    FIELD(37, Spawn, XString, "", "")                                                                                  \
    FIELD(38, IsParachuteSpawn, bool, false, false)                                                                    \
    FIELD(39, IsAllowedToTakeTurn, bool, true, true)                                                                   \
    FIELD(40, GunWobblePitch, float, 0.0f, 0.0f)                                                                       \
    FIELD(41, GunWobbleYaw, float, 0.0f, 0.0f)                                                                         \
    FIELD(42, LipSynchBank, uint8_t, 255, 255)                                                                         \
    FIELD(43, ATT_Hat, XString, "", "")                                                                                \
    FIELD(44, ATT_Glasses, XString, "", "")                                                                            \
    FIELD(45, ATT_Gloves, XString, "", "")                                                                             \
    FIELD(46, ATT_Tash, XString, "", "")                                                                               \
    FIELD(47, MovedByImpulse, bool, true, true)                                                                        \
    FIELD(48, GraphicalOrientation, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))              \
    FIELD(49, Scale, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                             \
    FIELD(50, LastCollisionNormal, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))               \
    FIELD(51, LogicAnimState, uint32_t, 0, 0)                                                                          \
    FIELD(52, SlopeAngle, float, 0.0f, 0.0f)                                                                           \
    FIELD(53, DamagePending, int32_t, 0, 0)                                                                            \
    FIELD(54, CurrentEnergy, int32_t, 0, 0)                                                                            \
    FIELD(55, IsAfterTouching, bool, false, false)                                                                     \
    FIELD(56, AfterTouchVector, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                  \
    FIELD(57, IsHatWearer, bool, false, false)                                                                         \
    FIELD(58, IsQuickWalking, bool, false, false)                                                                      \
    FIELD(59, AllowBazooka, int8_t, 1, 1)                                                                              \
    FIELD(60, AllowGrenade, int8_t, 1, 1)                                                                              \
    FIELD(61, AllowClusterGrenade, int8_t, 1, 1)                                                                       \
    FIELD(62, AllowAirstrike, int8_t, 1, 1)                                                                            \
    FIELD(63, AllowDynamite, int8_t, 1, 1)                                                                             \
    FIELD(64, AllowRidoViriVavoziv, int8_t, 1, 1)                                                                      \
    FIELD(65, AllowBananaBomb, int8_t, 1, 1)                                                                           \
    FIELD(66, AllowLandmine, int8_t, 1, 1)                                                                             \
    FIELD(67, AllowShotgun, int8_t, 1, 1)                                                                              \
    FIELD(68, AllowBaseballBat, int8_t, 1, 1)                                                                          \
    FIELD(69, AllowProd, int8_t, 1, 1)                                                                                 \
    FIELD(70, AllowFirePunch, int8_t, 1, 1)                                                                            \
    FIELD(71, AllowHomingMissile, int8_t, 1, 1)                                                                        \
    FIELD(72, AllowFlood, int8_t, 1, 1)                                                                                \
    FIELD(73, AllowSheep, int8_t, 1, 1)                                                                                \
    FIELD(74, AllowGasCanister, int8_t, 1, 1)                                                                          \
    FIELD(75, AllowOldWoman, int8_t, 1, 1)                                                                             \
    FIELD(76, AllowDaredidoRodaze, int8_t, 1, 1)                                                                       \
    FIELD(77, AllowSuperSheep, int8_t, 1, 1)                                                                           \
    FIELD(78, AllowGirder, int8_t, 1, 1)                                                                               \
    FIELD(79, AllowBridgeKit, int8_t, 1, 1)                                                                            \
    FIELD(80, AllowNinjaRope, int8_t, 1, 1)                                                                            \
    FIELD(81, AllowParachute, int8_t, 1, 1)                                                                            \
    FIELD(82, AllowLowGravity, int8_t, 1, 1)                                                                           \
    FIELD(83, AllowTeleport, int8_t, 1, 1)                                                                             \
    FIELD(84, AllowJetpack, int8_t, 1, 1)                                                                              \
    FIELD(85, AllowSkipGo, int8_t, 1, 1)                                                                               \
    FIELD(86, AllowSurrender, int8_t, 1, 1)                                                                            \
    FIELD(87, AllowChangeGrib, int8_t, 1, 1)                                                                           \
    FIELD(88, AllowRedbull, int8_t, 1, 1)                                                                              \
    FIELD(89, AllowArmour, int8_t, 1, 1)                                                                               \
    FIELD(90, AllowWeaponFactoryWeapon, int8_t, 1, 1)                                                                  \
    FIELD(91, AllowStarburst, int8_t, 1, 1)                                                                            \
    FIELD(92, AllowAlienAbduction, int8_t, 1, 1)                                                                       \
    FIELD(93, AllowFatkins, int8_t, 1, 1)                                                                              \
    FIELD(94, AllowScouser, int8_t, 1, 1)                                                                              \
    FIELD(95, AllowNoMoreNails, int8_t, 1, 1)                                                                          \
    FIELD(96, AllowPipe, int8_t, 1, 1)                                                                                 \
    FIELD(97, AllowPoisonArrow, int8_t, 1, 1)                                                                          \
    FIELD(98, AllowSentryGun, int8_t, 1, 1)                                                                            \
    FIELD(99, AllowSniperRifle, int8_t, 1, 1)                                                                          \
    FIELD(100, AllowSuperAirstrike, int8_t, 1, 1)                                                                      \
    FIELD(101, AllowBubbleTrouble, int8_t, 1, 1)                                                                       \
    FIELD(102, TeleportIn, bool, false, false)                                                                         \
    FIELD(103, IsEmotional, bool, true, true)                                                                          \
    FIELD(104, HasDrunkRedbull, bool, false, false)                                                                    \
    FIELD(105, Armoured, bool, false, false)

// Status bits of Flags.
enum GribStatusFlag : uint32_t
{
    // Each name is a single bit of the 32-bit Flags field, so several can hold at once and a test
    // needs a mask: with Flags at 0x0009 both this bit and kGribInBubble are set, and comparing
    // Flags with either name would fail. A new record has Flags at 0, with none of them set.
    kGribOverrideStarted = 0x0001,
    // The value 0x0002 has no name here, so the sequence jumps from 0x0001 to 0x0004. Closing the
    // gap by renumbering would change the meaning of Flags values that are already stored.
    kGribIgnoreControl = 0x0004,
    kGribInBubble = 0x0008,
    // Pinned and nailed are separate bits. A mask of both is 0x0030, and a Grib with only this one
    // gives 0x0010, so a test for either must ask for nonzero rather than for equality with the
    // mask.
    kGribPinned = 0x0010,
    kGribNailed = 0x0020,
    // Stored apart from the HasDrunkRedbull field, which is a bool of its own in the record; the
    // two can differ, so reading one does not tell the other.
    kGribDrinkActive = 0x0040,
    // Stored apart from the Armoured field, a bool in the same record, and from AllowArmour, which
    // is a permission. Three values concern armour, and none of them is derived from another in
    // this record.
    kGribArmourCollected = 0x0080,
    kGribVital = 0x0100,
    kGribVampire = 0x0200,
    // Easily confused with kGribHeldByAbduction: this is 0x0400 and that is 0x4000. They are
    // different bits, so either can be set without the other.
    kGribAbductee = 0x0400,
    // Does not include kGribNoFallDamage, which has its own bit: with only this one set, Flags &
    // kGribNoFallDamage is still 0.
    kGribInvulnerable = 0x0800,
    kGribNoFlips = 0x1000,
    // The value 0x2000 before this one has no name, so the step from kGribNoFlips is two bits and
    // not one.
    kGribHeldByAbduction = 0x4000,
    // The highest named bit, the sixteenth. Flags is 32 bits wide, so the upper half has no names
    // here, and copying Flags into a signed 16-bit value would turn this bit into the sign.
    kGribNoFallDamage = 0x8000,
};

// Several starting values are not what a reader may expect. Scale begins at (0, 0, 0) and not at
// 1, LipSynchBank at 255, the largest value its type holds, and WeaponIndex at kWeaponBazooka, so
// a new record already names a weapon. IsAllowedToTakeTurn, MovedByImpulse and IsEmotional begin
// true, and all 43 Allow fields, 59 to 101, begin at 1, so restrictions have to be written
// explicitly. Energy is held in three fields of different types: InitialEnergy and CurrentEnergy
// are signed 32-bit, while Energy is unsigned 16-bit and cannot go below 0, so storing -1 in it
// gives 65535.
class GribDataContainer : public XContainer
{
    // The list passed here follows the same column order as the other records: number, name, type,
    // value of a new record, schema default. WeaponAngle shows why the order matters: 0.6f comes
    // first and is what a new record holds. The vector values stand in an extra pair of
    // parentheses because the preprocessor splits macro arguments at commas even inside braces;
    // without them one XVector3 would count as three arguments. PoolDamagePending is the only
    // ARRAY row and has no starting value, unlike the single DamagePending, which starts at 0.
    ZN_DECLARE_RECORD(GribDataContainer, XContainer, "{ED2831E7-70BD-4AC1-9311-AFEFDBA5D9E5}", ZN_GRIB_DATA_FIELDS)
public:
    // The permission flag of an inventory id: the Allow field of the item; 0 for the range
    // markers, the cluster bomb, the bananette, the crate utilities and every mystery effect;
    // 1 for ids of 65 and above. AllowBridgeKit, AllowLowGravity, AllowTeleport and AllowPipe
    // are never consulted.
    uint8_t IsWeaponAllowed(uint32_t id) const;
};
