/*
 * Keeps the settings of launched weapons in three macro lists: two sets of enum values and one
 * long property table. Declarations are expanded from them here and definitions in the .cpp file,
 * so one edit to a list changes both. The class adds no handwritten methods and extends
 * BaseWeaponContainer with properties 24 to 130. The seven Detonates flags are separate bools
 * rather than one enum, so a record can set several triggers at once, while DetonateMultiEffect
 * and GribCollideResponse each hold exactly one choice from their list.
 */
#pragma once
// PayloadWeaponPropertiesContainer: a weapon that launches payloads, and the payload itself: how
// it is aimed, powered and targeted, its flight (gravity, wind, spin, terminal velocity), what sets it
// off, its explosion, bounces and water contact, bomblets, effects, sounds, trail and arming. Aim
// limits are radians and times milliseconds; a LifeTime of -1 never expires.
#include "code/brantle/data/records/GameRecord.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"

// DetonateMultiEffect holds one of these, and its row names kDT_Normal, which is the second entry
// here and not the first. The choice a record starts from is therefore set by that row and not by
// the order of this list. As in the other lists, every line but the last needs its backslash, and
// a // comment between the entries would cut off the rest of the list.
#define ZN_DETONATION_TYPE_ENUM_VALUES(VALUE)                                                                          \
    VALUE(kDT_Random)                                                                                                  \
    VALUE(kDT_Normal)                                                                                                  \
    VALUE(kDT_Fire)                                                                                                    \
    VALUE(kDT_Clusters)                                                                                                \
    VALUE(kDT_BigPush)
// This enum and GribCollideResponseEnum must both be declared before the class, because its table
// uses them as property types. The table also names kDT_Normal and kGCL_Default by bare name, so
// the enumerators have to be visible without a scope; the kDT_ and kGCL_ prefixes help keep them
// apart from other names at that level.
ZN_DECLARE_RECORD_ENUM(DetonationTypeEnum, ZN_DETONATION_TYPE_ENUM_VALUES)

#define ZN_GRIB_COLLIDE_RESPONSE_ENUM_VALUES(VALUE)                                                                    \
    VALUE(kGCL_Default)                                                                                                \
    VALUE(kGCL_StealInventory)                                                                                         \
    VALUE(kGCL_FloatAway)
ZN_DECLARE_RECORD_ENUM(GribCollideResponseEnum, ZN_GRIB_COLLIDE_RESPONSE_ENUM_VALUES)

#define ZN_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS(FIELD, ARRAY)                                                    \
    FIELD(24, IsAimedWeapon, bool, false, false)                                                                       \
    FIELD(25, IsPoweredWeapon, bool, false, false)                                                                     \
    FIELD(26, IsTargetingWeapon, bool, false, false)                                                                   \
    FIELD(27, IsControlledBomber, bool, false, false)                                                                  \
    FIELD(28, IsBomberWeapon, bool, false, false)                                                                      \
    FIELD(29, IsDirectionalWeapon, bool, false, false)                                                                 \
    FIELD(30, IsHoming, bool, false, false)                                                                            \
    FIELD(31, IsLowGravity, bool, false, false)                                                                        \
    FIELD(32, IsLaunchedFromGrib, bool, false, false)                                                                  \
    FIELD(33, HasAdjustableFuse, bool, false, false)                                                                   \
    FIELD(34, HasAdjustableBounce, bool, false, false)                                                                 \
    FIELD(35, HasAdjustableHerd, bool, false, false)                                                                   \
    FIELD(36, IsAffectedByGravity, bool, false, false)                                                                 \
    FIELD(37, IsAffectedByWind, bool, false, false)                                                                    \
    FIELD(38, EndTurnImmediate, bool, true, true)                                                                      \
    FIELD(39, ColliderFlags, uint32_t, 0, 0)                                                                           \
    ARRAY(40, CameraId, XString)                                                                                       \
    FIELD(41, PayloadGraphicsResourceID, XString, "", "")                                                              \
    FIELD(42, Payload2ndGraphicsResourceID, XString, "", "")                                                           \
    FIELD(43, Scale, float, 0.0f, 0.0f)                                                                                \
    FIELD(44, Radius, float, 0.0f, 0.0f)                                                                               \
    FIELD(45, AnimTravel, XString, "", "")                                                                             \
    FIELD(46, AnimSmallJump, XString, "", "")                                                                          \
    FIELD(47, AnimBigJump, XString, "", "")                                                                            \
    FIELD(48, AnimArm, XString, "", "")                                                                                \
    FIELD(49, AnimSplashdown, XString, "", "")                                                                         \
    FIELD(50, AnimSink, XString, "", "")                                                                               \
    FIELD(51, AnimIntermediate, XString, "", "")                                                                       \
    FIELD(52, AnimImpact, XString, "", "")                                                                             \
    FIELD(53, DirectionBlend, float, 0.0f, 0.0f)                                                                       \
    FIELD(54, FuseTimerGraphicOffset, float, 10.0f, 10.0f)                                                             \
    FIELD(55, FuseTimerScale, float, 0.0f, 0.0f)                                                                       \
    FIELD(56, BasePower, float, 0.0f, 0.0f)                                                                            \
    FIELD(57, MaxPower, float, 0.0f, 0.0f)                                                                             \
    FIELD(58, MinTerminalVelocity, float, 0.0f, 0.0f)                                                                  \
    FIELD(59, MaxTerminalVelocity, float, 0.0f, 0.0f)                                                                  \
    FIELD(60, LogicalLaunchZOffset, float, 0.0f, 0.0f)                                                                 \
    FIELD(61, LogicalLaunchYOffset, float, 0.0f, 0.0f)                                                                 \
    FIELD(62, OrientationOption, uint32_t, 0, 0)                                                                       \
    FIELD(63, SpinSpeed, float, 0.0f, 0.0f)                                                                            \
    FIELD(64, InterPayloadDelay, uint32_t, 0, 0)                                                                       \
    FIELD(65, MinAimAngle, float, -1.57f, -1.57f)                                                                      \
    FIELD(66, MaxAimAngle, float, 1.57f, 1.57f)                                                                        \
    FIELD(67, DetonatesOnLandImpact, bool, false, false)                                                               \
    FIELD(68, DetonatesOnExpiry, bool, false, false)                                                                   \
    FIELD(69, DetonatesOnObjectImpact, bool, false, false)                                                             \
    FIELD(70, DetonatesOnGribImpact, bool, false, false)                                                               \
    FIELD(71, DetonatesAtRest, bool, false, false)                                                                     \
    FIELD(72, DetonatesOnFirePress, bool, false, false)                                                                \
    FIELD(73, DetonatesWhenCantJump, bool, false, false)                                                               \
    FIELD(74, DetonateMultiEffect, DetonationTypeEnum, kDT_Normal, kDT_Normal)                                         \
    FIELD(75, GribCollideResponse, GribCollideResponseEnum, kGCL_Default, kGCL_Default)                                \
    FIELD(76, GribDamageMagnitude, float, 0.0f, 0.0f)                                                                  \
    FIELD(77, ImpulseMagnitude, float, 0.0f, 0.0f)                                                                     \
    FIELD(78, GribDamageRadius, float, 0.0f, 0.0f)                                                                     \
    FIELD(79, LandDamageRadius, float, 0.0f, 0.0f)                                                                     \
    FIELD(80, ImpulseRadius, float, 0.0f, 0.0f)                                                                        \
    FIELD(81, ImpulseOffset, float, 0.0f, 0.0f)                                                                        \
    FIELD(82, Mass, float, 0.0f, 0.0f)                                                                                 \
    FIELD(83, GribImpactDamage, float, 0.0f, 0.0f)                                                                     \
    FIELD(84, MaxPowerUp, uint32_t, 0, 0)                                                                              \
    FIELD(85, TangentialMinBounceDamping, float, 0.0f, 0.0f)                                                           \
    FIELD(86, ParallelMinBounceDamping, float, 0.0f, 0.0f)                                                             \
    FIELD(87, TangentialMaxBounceDamping, float, 0.0f, 0.0f)                                                           \
    FIELD(88, ParallelMaxBounceDamping, float, 0.0f, 0.0f)                                                             \
    FIELD(89, SkimsOnWater, bool, false, false)                                                                        \
    FIELD(90, MinSpeedForSkim, float, 0.0f, 0.0f)                                                                      \
    FIELD(91, MaxAngleForSkim, float, 0.0f, 0.0f)                                                                      \
    FIELD(92, SkimDamping, XVector3, (XVector3{0.0f, 0.0f, 0.0f}), (XVector3{0.0f, 0.0f, 0.0f}))                       \
    FIELD(93, SinkDepth, float, 0.0f, 0.0f)                                                                            \
    FIELD(94, NumStrikeBombs, uint32_t, 0, 0)                                                                          \
    FIELD(95, NumBomblets, uint32_t, 0, 0)                                                                             \
    FIELD(96, BombletMaxConeAngle, float, 0.0f, 0.0f)                                                                  \
    FIELD(97, BombletMaxSpeed, float, 0.0f, 0.0f)                                                                      \
    FIELD(98, BombletMinSpeed, float, 0.0f, 0.0f)                                                                      \
    FIELD(99, BombletWeaponName, XString, "", "")                                                                      \
    FIELD(100, FxLocator, XString, "", "")                                                                             \
    FIELD(101, ArielFx, XString, "", "")                                                                               \
    FIELD(102, DetonationFx, XString, "", "")                                                                          \
    FIELD(103, DetonationSfx, XString, "", "")                                                                         \
    FIELD(104, ExpiryFx, XString, "", "")                                                                              \
    FIELD(105, SplashFx, XString, "", "")                                                                              \
    FIELD(106, SplishFx, XString, "", "")                                                                              \
    FIELD(107, SinkingFx, XString, "", "")                                                                             \
    FIELD(108, BounceFx, XString, "", "")                                                                              \
    FIELD(109, StopFxAtRest, bool, false, false)                                                                       \
    FIELD(110, BounceSfx, XString, "", "")                                                                             \
    FIELD(111, PreDetonationSfx, XString, "", "")                                                                      \
    FIELD(112, ArmSfx1Shot, XString, "", "")                                                                           \
    FIELD(113, ArmSfxLoop, XString, "", "")                                                                            \
    FIELD(114, LaunchSfx, XString, "", "")                                                                             \
    FIELD(115, LoopSfx, XString, "", "")                                                                               \
    FIELD(116, BigJumpSfx, XString, "", "")                                                                            \
    FIELD(117, WalkSfx, XString, "", "")                                                                               \
    FIELD(118, TrailBitmap, XString, "", "")                                                                           \
    FIELD(119, TrailLocator1, XString, "", "")                                                                         \
    FIELD(120, TrailLocator2, XString, "", "")                                                                         \
    FIELD(121, TrailLength, uint32_t, 0, 0)                                                                            \
    FIELD(122, AttachedMesh, XString, "", "")                                                                          \
    FIELD(123, AttachedMeshScale, float, 0.0f, 0.0f)                                                                   \
    FIELD(124, StartsArmed, bool, false, false)                                                                        \
    FIELD(125, ArmOnImpact, bool, false, false)                                                                        \
    FIELD(126, ArmingCourtesyTime, uint32_t, 0, 0)                                                                     \
    FIELD(127, PreDetonationTime, uint32_t, 0, 0)                                                                      \
    FIELD(128, ArmingRadius, float, 0.0f, 0.0f)                                                                        \
    FIELD(129, LifeTime, int32_t, 0, 0)                                                                                \
    FIELD(130, IsFuseDisplayed, bool, false, false)

class PayloadWeaponPropertiesContainer : public BaseWeaponContainer
{
    // Creates 107 properties (24 to 130). CameraId is the one ARRAY row and lists no value;
    // EndTurnImmediate is the one flag listed as true. The aim limits of -1.57 and 1.57 are about
    // 90 degrees either way (1.57 * 180 / 3.1416 = 89.95). LifeTime is signed, unlike the delays
    // and arming times, so that it can hold -1; its row lists 0, so a payload that must never
    // expire has to set -1 itself. BombletMaxSpeed comes before BombletMinSpeed, the reverse of
    // the aim pair, which matters when values are filled in by position.
    ZN_DECLARE_RECORD(PayloadWeaponPropertiesContainer, BaseWeaponContainer, "{8B9B8140-F5A8-4265-8ABA-B4E19A1D2203}",
                      ZN_PAYLOAD_WEAPON_PROPERTIES_CONTAINER_FIELDS)
};
