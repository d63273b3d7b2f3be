// The weapon property records against the field tables of their descriptions (the payload branch
// and the gun, melee and sentry gun records, each continuing the base record's indexes), stored
// in banks and read back, the index shared by the jumping and homing branches, and enumerations
// out of range refused when a bank is read.
#include "tests/code/brantle/data/DataTestSupport.h"
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"
#include "engine/runtime/described/MField.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sets out by hand the fields that nine weapon record classes should have and hands them over as
// one table for the shared record checks. The rows are written in pieces, and JoinFields strings
// the pieces of a class and its ancestors together, so a row's number is its place in the joined
// list and a row put in renumbers those after it. The tests below cover what such a table cannot
// show: one index with two meanings, limits in different units, arrays that share storage, and
// loading that refuses enumeration values out of range.
const ExpectedField kBaseWeaponFields[] = {
    {0, "DisplayName", "String", "", ""},
    {1, "WeaponGraphicsResourceID", "String", "", ""},
    {2, "WeaponType", "Enum", "kNoType", "kNoType"},
    {3, "DefaultPreference", "Float32", "0", "0"},
    {4, "CurrentPreference", "Float32", "0", "0"},
    {5, "LaunchDelay", "Uint32", "0", "0"},
    {6, "PostLaunchDelay", "Uint32", "0", "0"},
    {7, "FirstPersonOffset", "Vector3f", "0,0,0", "0,0,0"},
    {8, "FirstPersonScale", "Vector3f", "0,0,0", "0,0,0"},
    {9, "FirstPersonFiringParticleEffect", "String", "", ""},
    {10, "HoldParticleFX", "String", "", ""},
    {11, "DisplayInFirstPerson", "Boolean", "false", "false"},
    {12, "CanBeFiredWhenGribMoving", "Boolean", "false", "false"},
    {13, "RumbleLight", "Uint8", "0", "0"},
    {14, "RumbleHeavy", "Uint8", "0", "0"},
    {15, "CanBeUsedWhenTailNailed", "Boolean", "false", "false"},
    {16, "RetreatTimeOverride", "Int32", "-1", "-1"},
    {17, "ZNAnimDraw", "String", "", ""},
    {18, "ZNAnimAim", "String", "", ""},
    {19, "ZNAnimFire", "String", "", ""},
    {20, "ZNAnimHolding", "String", "", ""},
    {21, "ZNAnimEndFire", "String", "", ""},
    {22, "ZNAnimTaunt", "String", "", ""},
    {23, "ZNAnimTargetSelected", "String", "", ""},
};

// Runs on from the 24 base rows (0 to 23), so its 107 rows take indexes 24 to 130. The jumping and
// homing tables both start at 131 for that reason: a field added here moves their numbers and,
// through the jumping one, those of the flying and starburst tables.
const ExpectedField kPayloadOwnFields[] = {
    {24, "IsAimedWeapon", "Boolean", "false", "false"},
    {25, "IsPoweredWeapon", "Boolean", "false", "false"},
    {26, "IsTargetingWeapon", "Boolean", "false", "false"},
    {27, "IsControlledBomber", "Boolean", "false", "false"},
    {28, "IsBomberWeapon", "Boolean", "false", "false"},
    {29, "IsDirectionalWeapon", "Boolean", "false", "false"},
    {30, "IsHoming", "Boolean", "false", "false"},
    {31, "IsLowGravity", "Boolean", "false", "false"},
    {32, "IsLaunchedFromGrib", "Boolean", "false", "false"},
    {33, "HasAdjustableFuse", "Boolean", "false", "false"},
    {34, "HasAdjustableBounce", "Boolean", "false", "false"},
    {35, "HasAdjustableHerd", "Boolean", "false", "false"},
    {36, "IsAffectedByGravity", "Boolean", "false", "false"},
    {37, "IsAffectedByWind", "Boolean", "false", "false"},
    {38, "EndTurnImmediate", "Boolean", "true", "true"},
    {39, "ColliderFlags", "Uint32", "0", "0"},
    {40, "CameraId", "Array:String", "[]", "[]"},
    {41, "PayloadGraphicsResourceID", "String", "", ""},
    {42, "Payload2ndGraphicsResourceID", "String", "", ""},
    {43, "Scale", "Float32", "0", "0"},
    {44, "Radius", "Float32", "0", "0"},
    {45, "AnimTravel", "String", "", ""},
    {46, "AnimSmallJump", "String", "", ""},
    {47, "AnimBigJump", "String", "", ""},
    {48, "AnimArm", "String", "", ""},
    {49, "AnimSplashdown", "String", "", ""},
    {50, "AnimSink", "String", "", ""},
    {51, "AnimIntermediate", "String", "", ""},
    {52, "AnimImpact", "String", "", ""},
    {53, "DirectionBlend", "Float32", "0", "0"},
    {54, "FuseTimerGraphicOffset", "Float32", "10", "10"},
    {55, "FuseTimerScale", "Float32", "0", "0"},
    {56, "BasePower", "Float32", "0", "0"},
    {57, "MaxPower", "Float32", "0", "0"},
    {58, "MinTerminalVelocity", "Float32", "0", "0"},
    {59, "MaxTerminalVelocity", "Float32", "0", "0"},
    {60, "LogicalLaunchZOffset", "Float32", "0", "0"},
    {61, "LogicalLaunchYOffset", "Float32", "0", "0"},
    {62, "OrientationOption", "Uint32", "0", "0"},
    {63, "SpinSpeed", "Float32", "0", "0"},
    {64, "InterPayloadDelay", "Uint32", "0", "0"},
    {65, "MinAimAngle", "Float32", "-1.57", "-1.57"},
    {66, "MaxAimAngle", "Float32", "1.57", "1.57"},
    {67, "DetonatesOnLandImpact", "Boolean", "false", "false"},
    {68, "DetonatesOnExpiry", "Boolean", "false", "false"},
    {69, "DetonatesOnObjectImpact", "Boolean", "false", "false"},
    {70, "DetonatesOnGribImpact", "Boolean", "false", "false"},
    {71, "DetonatesAtRest", "Boolean", "false", "false"},
    {72, "DetonatesOnFirePress", "Boolean", "false", "false"},
    {73, "DetonatesWhenCantJump", "Boolean", "false", "false"},
    {74, "DetonateMultiEffect", "Enum", "kDT_Normal", "kDT_Normal"},
    {75, "GribCollideResponse", "Enum", "kGCL_Default", "kGCL_Default"},
    {76, "GribDamageMagnitude", "Float32", "0", "0"},
    {77, "ImpulseMagnitude", "Float32", "0", "0"},
    {78, "GribDamageRadius", "Float32", "0", "0"},
    {79, "LandDamageRadius", "Float32", "0", "0"},
    {80, "ImpulseRadius", "Float32", "0", "0"},
    {81, "ImpulseOffset", "Float32", "0", "0"},
    {82, "Mass", "Float32", "0", "0"},
    {83, "GribImpactDamage", "Float32", "0", "0"},
    {84, "MaxPowerUp", "Uint32", "0", "0"},
    {85, "TangentialMinBounceDamping", "Float32", "0", "0"},
    {86, "ParallelMinBounceDamping", "Float32", "0", "0"},
    {87, "TangentialMaxBounceDamping", "Float32", "0", "0"},
    {88, "ParallelMaxBounceDamping", "Float32", "0", "0"},
    {89, "SkimsOnWater", "Boolean", "false", "false"},
    {90, "MinSpeedForSkim", "Float32", "0", "0"},
    {91, "MaxAngleForSkim", "Float32", "0", "0"},
    {92, "SkimDamping", "Vector3f", "0,0,0", "0,0,0"},
    {93, "SinkDepth", "Float32", "0", "0"},
    {94, "NumStrikeBombs", "Uint32", "0", "0"},
    {95, "NumBomblets", "Uint32", "0", "0"},
    {96, "BombletMaxConeAngle", "Float32", "0", "0"},
    {97, "BombletMaxSpeed", "Float32", "0", "0"},
    {98, "BombletMinSpeed", "Float32", "0", "0"},
    {99, "BombletWeaponName", "String", "", ""},
    {100, "FxLocator", "String", "", ""},
    {101, "ArielFx", "String", "", ""},
    {102, "DetonationFx", "String", "", ""},
    {103, "DetonationSfx", "String", "", ""},
    {104, "ExpiryFx", "String", "", ""},
    {105, "SplashFx", "String", "", ""},
    {106, "SplishFx", "String", "", ""},
    {107, "SinkingFx", "String", "", ""},
    {108, "BounceFx", "String", "", ""},
    {109, "StopFxAtRest", "Boolean", "false", "false"},
    {110, "BounceSfx", "String", "", ""},
    {111, "PreDetonationSfx", "String", "", ""},
    {112, "ArmSfx1Shot", "String", "", ""},
    {113, "ArmSfxLoop", "String", "", ""},
    {114, "LaunchSfx", "String", "", ""},
    {115, "LoopSfx", "String", "", ""},
    {116, "BigJumpSfx", "String", "", ""},
    {117, "WalkSfx", "String", "", ""},
    {118, "TrailBitmap", "String", "", ""},
    {119, "TrailLocator1", "String", "", ""},
    {120, "TrailLocator2", "String", "", ""},
    {121, "TrailLength", "Uint32", "0", "0"},
    {122, "AttachedMesh", "String", "", ""},
    {123, "AttachedMeshScale", "Float32", "0", "0"},
    {124, "StartsArmed", "Boolean", "false", "false"},
    {125, "ArmOnImpact", "Boolean", "false", "false"},
    {126, "ArmingCourtesyTime", "Uint32", "0", "0"},
    {127, "PreDetonationTime", "Uint32", "0", "0"},
    {128, "ArmingRadius", "Float32", "0", "0"},
    {129, "LifeTime", "Int32", "0", "0"},
    {130, "IsFuseDisplayed", "Boolean", "false", "false"},
};

const ExpectedField kJumpingOwnFields[] = {
    {131, "SmallJumpHorizontalSpeed", "Float32", "0", "0"},
    {132, "SmallJumpMinVerticalSpeed", "Float32", "0", "0"},
    {133, "SmallJumpMaxVerticalSpeed", "Float32", "0", "0"},
    {134, "BigJumpHorizontalSpeed", "Float32", "0", "0"},
    {135, "BigJumpMinVerticalSpeed", "Float32", "0", "0"},
    {136, "BigJumpMaxVerticalSpeed", "Float32", "0", "0"},
    {137, "MaxDrop", "Float32", "0", "0"},
    {138, "ReturnProbability", "Float32", "0", "0"},
    {139, "MinTimeForSafeJump", "Uint32", "0", "0"},
};

// Continues the jumping rows, since the flying class has the jumping class as its parent. Its 23
// rows take 140 to 162, which leaves 163 for the starburst field.
const ExpectedField kFlyingOwnFields[] = {
    {140, "MaxPitchSpeed", "Float32", "0", "0"},
    {141, "PitchAcceleration", "Float32", "0", "0"},
    {142, "Inertia", "Float32", "0", "0"},
    {143, "MaxYawSpeed", "Float32", "0", "0"},
    {144, "YawAcceleration", "Float32", "0", "0"},
    {145, "MaxRollSpeed", "Float32", "0", "0"},
    {146, "RollAcceleration", "Float32", "0", "0"},
    {147, "FlyingSpeed", "Float32", "0", "0"},
    {148, "MaxWorldYawSpeed", "Float32", "0", "0"},
    {149, "BlendTowardsHorizontal", "Float32", "0", "0"},
    {150, "BlendTowardsVertical", "Float32", "0", "0"},
    {151, "MaxAutoRollSpeed", "Float32", "0", "0"},
    {152, "AutoRollAcceleration", "Float32", "0", "0"},
    {153, "AutoRollDelay", "Uint32", "0", "0"},
    {154, "YawAnimSpeed", "Float32", "0", "0"},
    {155, "RollAnimSpeed", "Float32", "0", "0"},
    {156, "AnimYaw", "String", "", ""},
    {157, "AnimRoll", "String", "", ""},
    {158, "FlyingGraphicsResourceID", "String", "", ""},
    {159, "FlyingLaunchSfx", "String", "", ""},
    {160, "FlyingLoopSfx", "String", "", ""},
    {161, "AnimFly", "String", "", ""},
    {162, "AnimFall", "String", "", ""},
};

// The number is the count of everything inherited: 24 base, 107 payload, 9 jumping and 23 flying
// rows make 163, and counting starts from 0.
const ExpectedField kStarburstOwnFields[] = {
    {163, "InitialVelocity", "Vector3f", "0,0,0", "0,0,0"},
};

// Starts again at 131, not after the jumping rows, because homing derives straight from the
// payload class. Its 11 rows end at 141, so they reuse numbers of both the jumping and the flying
// fields.
const ExpectedField kHomingOwnFields[] = {
    {131, "OrientationProportion", "Float32", "0", "0"},
    {132, "Stage1Duration", "Uint32", "0", "0"},
    {133, "Stage2Duration", "Uint32", "0", "0"},
    {134, "Stage3Duration", "Uint32", "0", "0"},
    {135, "MaxHomingSpeed", "Float32", "0", "0"},
    {136, "HomingAcceleration", "Float32", "0", "0"},
    {137, "AvoidsLand", "Boolean", "false", "false"},
    {138, "VerticalLandAvoidanceDistance", "Float32", "0", "0"},
    {139, "ForwardLandAvoidanceDistance", "Float32", "0", "0"},
    {140, "VerticalLandAvoidanceForce", "Float32", "0", "0"},
    {141, "ForwardLandAvoidanceForce", "Float32", "0", "0"},
};

// Begins at 24 because guns derive from the base record, not from the payload one. Names that
// occur in both tables can differ in index and default: IsAffectedByGravity is 25 here and 36
// there, and MinAimAngle starts at 0 here and at -1.57 there.
const ExpectedField kGunOwnFields[] = {
    {24, "IsAimedWeapon", "Boolean", "false", "false"},
    {25, "IsAffectedByGravity", "Boolean", "false", "false"},
    {26, "IsAffectedByWind", "Boolean", "false", "false"},
    {27, "bCanDamageLand", "Boolean", "false", "false"},
    {28, "bCanMoveBetweenShots", "Boolean", "false", "false"},
    {29, "ImpulseIsNormal", "Boolean", "false", "false"},
    {30, "DamageIsPercentage", "Boolean", "false", "false"},
    {31, "LaserEffect", "Boolean", "false", "false"},
    {32, "Sniper", "Boolean", "false", "false"},
    {33, "NumberOfBullets", "Uint32", "0", "0"},
    {34, "DischargeTime", "Uint32", "0", "0"},
    {35, "Range", "Uint32", "0", "0"},
    {36, "WaitForSoundDelay", "Uint32", "1000", "1000"},
    {37, "Accuracy", "Float32", "0", "0"},
    {38, "GribDamageMagnitude", "Float32", "0", "0"},
    {39, "GribPoisonMagnitude", "Float32", "0", "0"},
    {40, "LandDamageMagnitude", "Float32", "0", "0"},
    {41, "ImpulseMagnitude", "Float32", "0", "0"},
    {42, "BulletRadius", "Float32", "0", "0"},
    {43, "MinAimAngle", "Float32", "0", "0"},
    {44, "MaxAimAngle", "Float32", "0", "0"},
    {45, "GribDamageRadius", "Float32", "0", "0"},
    {46, "LandDamageRadius", "Float32", "0", "0"},
    {47, "ImpulseRadius", "Float32", "0", "0"},
    {48, "LogicalLaunchYOffset", "Float32", "0", "0"},
    {49, "DischargeFX", "String", "", ""},
    {50, "DischargeEndFX", "String", "", ""},
    {51, "SecondaryDischargeFX", "String", "", ""},
    {52, "SecondaryDischargeFXLocator", "String", "", ""},
    {53, "DischargeSoundFX", "String", "", ""},
    {54, "DischargeEndSoundFX", "String", "", ""},
    {55, "GribCollisionFX", "String", "", ""},
    {56, "LandCollisionFX", "String", "", ""},
    {57, "WaterCollisionFX", "String", "", ""},
    {58, "LogicalPositionOffset", "Vector3f", "0,0,0", "0,0,0"},
    {59, "ImpulseDirection", "Vector3f", "0,0,0", "0,0,0"},
    {60, "DischargeFXZOffset", "Float32", "0", "0"},
    {61, "KickSize", "Float32", "0", "0"},
    {62, "KickFrequency", "Uint32", "0", "0"},
};

// Also follows the base record, with 23 rows from 24 to 46. AccuracyMeter starts as true, unlike
// the other flags here.
const ExpectedField kMeleeOwnFields[] = {
    {24, "IsAimedWeapon", "Boolean", "false", "false"},
    {25, "DamageIsPercentage", "Boolean", "false", "false"},
    {26, "GribIsWeapon", "Boolean", "false", "false"},
    {27, "InstantKill", "Boolean", "false", "false"},
    {28, "AccuracyMeter", "Boolean", "true", "true"},
    {29, "MeleeType", "Enum", "kNoMeleeType", "kNoMeleeType"},
    {30, "Radius", "Float32", "0", "0"},
    {31, "MinAimAngle", "Float32", "0", "0"},
    {32, "MaxAimAngle", "Float32", "0", "0"},
    {33, "DischargeFX", "String", "", ""},
    {34, "DischargeSoundFX", "String", "", ""},
    {35, "GribCollisionFX", "String", "", ""},
    {36, "LandCollisionFX", "String", "", ""},
    {37, "ZNAnimWindup", "String", "", ""},
    {38, "LogicalPositionOffset", "Vector3f", "0,0,0", "0,0,0"},
    {39, "ImpulseDirection", "Vector3f", "0,0,0", "0,0,0"},
    {40, "LogicalLaunchYOffset", "Float32", "0", "0"},
    {41, "GribDamageMagnitude", "Float32", "0", "0"},
    {42, "LandDamageMagnitude", "Float32", "0", "0"},
    {43, "ImpulseMagnitude", "Float32", "0", "0"},
    {44, "GribDamageRadius", "Float32", "0", "0"},
    {45, "LandDamageRadius", "Float32", "0", "0"},
    {46, "ImpulseRadius", "Float32", "0", "0"},
};

// Takes 24 to 58 after the base rows, with every default zero or empty. The order differs from
// similar rows elsewhere: SplishFx comes before SplashFx here (30, 31), while the payload table
// has SplashFx first (105, 106).
const ExpectedField kSentryGunOwnFields[] = {
    {24, "ActivatedFx", "String", "", ""},
    {25, "ReloadFx", "String", "", ""},
    {26, "PreExplosionFx", "String", "", ""},
    {27, "DamageFx", "String", "", ""},
    {28, "ExplosionFx", "String", "", ""},
    {29, "FireFx", "String", "", ""},
    {30, "SplishFx", "String", "", ""},
    {31, "SplashFx", "String", "", ""},
    {32, "SinkingFx", "String", "", ""},
    {33, "ReloadSfx", "String", "", ""},
    {34, "ExplosionSfx", "String", "", ""},
    {35, "FireSfx", "String", "", ""},
    {36, "SplashSfx", "String", "", ""},
    {37, "ShotImpulseMagnitude", "Float32", "0", "0"},
    {38, "ShotImpulseRadius", "Float32", "0", "0"},
    {39, "ShotLandDamageMagnitude", "Float32", "0", "0"},
    {40, "ShotLandDamageRadius", "Float32", "0", "0"},
    {41, "ShotGribDamageMagnitude", "Float32", "0", "0"},
    {42, "ShotGribDamageRadius", "Float32", "0", "0"},
    {43, "WeaponDamageRadius", "Float32", "0", "0"},
    {44, "WeaponDamageMagnitude", "Float32", "0", "0"},
    {45, "DeathGribDamageMagnitude", "Float32", "0", "0"},
    {46, "DeathGribDamageRadius", "Float32", "0", "0"},
    {47, "DeathLandDamageRadius", "Float32", "0", "0"},
    {48, "DeathImpulseMagnitude", "Float32", "0", "0"},
    {49, "DeathImpulseRadius", "Float32", "0", "0"},
    {50, "MaxWeaponTemp", "Float32", "0", "0"},
    {51, "TempDelta", "Float32", "0", "0"},
    {52, "WeaponReloadTime", "Uint32", "0", "0"},
    {53, "MinWeaponRange", "Float32", "0", "0"},
    {54, "MaxWeaponRange", "Float32", "0", "0"},
    {55, "LogicalLaunchZOffset", "Float32", "0", "0"},
    {56, "CollisionRadius", "Float32", "0", "0"},
    {57, "TurretRotationalVelocity", "Float32", "0", "0"},
    {58, "WeaponHealth", "Float32", "0", "0"},
};

// Each joined list holds the complete chain, ancestors first, because a class is checked with its
// inherited fields as well as its own. These vectors are filled while the program starts, in the
// order they are written, so they have to stand above kClasses, which takes its lists from them.
const std::vector<ExpectedField> kPayloadFields = JoinFields({kBaseWeaponFields, kPayloadOwnFields});
const std::vector<ExpectedField> kJumpingFields = JoinFields({kBaseWeaponFields, kPayloadOwnFields, kJumpingOwnFields});
const std::vector<ExpectedField> kFlyingFields =
    JoinFields({kBaseWeaponFields, kPayloadOwnFields, kJumpingOwnFields, kFlyingOwnFields});
const std::vector<ExpectedField> kStarburstFields =
    JoinFields({kBaseWeaponFields, kPayloadOwnFields, kJumpingOwnFields, kFlyingOwnFields, kStarburstOwnFields});
// Leaves the jumping piece out. With it the list would hold two rows numbered 131, one from each
// branch; without it there are 24 + 107 + 11 = 142 rows and the last index is 141.
const std::vector<ExpectedField> kHomingFields = JoinFields({kBaseWeaponFields, kPayloadOwnFields, kHomingOwnFields});
const std::vector<ExpectedField> kGunFields = JoinFields({kBaseWeaponFields, kGunOwnFields});
const std::vector<ExpectedField> kMeleeFields = JoinFields({kBaseWeaponFields, kMeleeOwnFields});
const std::vector<ExpectedField> kSentryGunFields = JoinFields({kBaseWeaponFields, kSentryGunOwnFields});

// Filled records hold enumerations in range.

const ExpectedClass kClasses[] = {
    {"BaseWeaponContainer", "{68E67044-6833-422C-9DA8-FE96AD0889C5}", BaseWeaponContainer::StaticClass(),
     &XContainer::sClass, kBaseWeaponFields},
    {"PayloadWeaponPropertiesContainer", "{8B9B8140-F5A8-4265-8ABA-B4E19A1D2203}",
     PayloadWeaponPropertiesContainer::StaticClass(), BaseWeaponContainer::StaticClass(), kPayloadFields},
    {"JumpingPayloadWeaponPropertiesContainer", "{EDC7FCA2-A84D-447F-91CA-71D8B72CE3C4}",
     JumpingPayloadWeaponPropertiesContainer::StaticClass(), PayloadWeaponPropertiesContainer::StaticClass(),
     kJumpingFields},
    {"FlyingPayloadWeaponPropertiesContainer", "{B5EC9E74-8363-4AF9-B00B-7479D1249E67}",
     FlyingPayloadWeaponPropertiesContainer::StaticClass(), JumpingPayloadWeaponPropertiesContainer::StaticClass(),
     kFlyingFields},
    {"StarburstPayloadWeaponPropertiesContainer", "{52C0F2E6-3E62-4D35-9466-D646E24D88D2}",
     StarburstPayloadWeaponPropertiesContainer::StaticClass(), FlyingPayloadWeaponPropertiesContainer::StaticClass(),
     kStarburstFields},
    {"HomingPayloadWeaponPropertiesContainer", "{48DD3C4A-BF8F-4F06-A890-9BC80B38EA63}",
     HomingPayloadWeaponPropertiesContainer::StaticClass(), PayloadWeaponPropertiesContainer::StaticClass(),
     kHomingFields},
    {"GunWeaponPropertiesContainer", "{B1C91672-83E3-4853-9607-3E1DABAEDA6C}",
     GunWeaponPropertiesContainer::StaticClass(), BaseWeaponContainer::StaticClass(), kGunFields},
    {"MeleeWeaponPropertiesContainer", "{BBABF22F-C648-4F73-BA2B-01888EEF90ED}",
     MeleeWeaponPropertiesContainer::StaticClass(), BaseWeaponContainer::StaticClass(), kMeleeFields},
    {"SentryGunWeaponPropertiesContainer", "{41E05B6E-205C-463E-8AF0-9D011C3EEF70}",
     SentryGunWeaponPropertiesContainer::StaticClass(), BaseWeaponContainer::StaticClass(), kSentryGunFields},
};

// Both classes derive from the payload record, whose last index is 130, so each gives 131 to its
// own first field. Such a number has to be used with the class it came from, which the test shows
// first by looking fields up and then by writing through them.
TEST(WeaponProperties, Index131NamesADifferentFieldInTheJumpingAndHomingBranches)
{
    // The records are made before the classes are asked for fields, since making an instance is
    // what builds a class's schema. They also serve as the targets of the writes further down.
    ZefPtr<JumpingPayloadWeaponPropertiesContainer> jumping = NewRecord<JumpingPayloadWeaponPropertiesContainer>();
    ZefPtr<HomingPayloadWeaponPropertiesContainer> homing = NewRecord<HomingPayloadWeaponPropertiesContainer>();
    XContainerClass* jumpingClass = JumpingPayloadWeaponPropertiesContainer::StaticClass();
    XContainerClass* homingClass = HomingPayloadWeaponPropertiesContainer::StaticClass();
    EXPECT_STREQ(jumpingClass->GetField(131)->GetName(), "SmallJumpHorizontalSpeed");
    EXPECT_STREQ(homingClass->GetField(131)->GetName(), "OrientationProportion");
    // Looking up by name does not reach a sibling class, so a name from the other branch gives
    // null and not a field that would write to the wrong member.
    EXPECT_EQ(jumpingClass->FindField("OrientationProportion"), nullptr);
    EXPECT_EQ(homingClass->FindField("SmallJumpHorizontalSpeed"), nullptr);
    // The flying record continues the jumping branch; the payload fields are one set for all.
    ZefPtr<FlyingPayloadWeaponPropertiesContainer> flying = NewRecord<FlyingPayloadWeaponPropertiesContainer>();
    // The flying class adds its own fields from 140, so 131 still leads to the one inherited from
    // the jumping class. The record above is there for the schema; its values are not read.
    EXPECT_STREQ(FlyingPayloadWeaponPropertiesContainer::StaticClass()->GetField(131)->GetName(),
                 "SmallJumpHorizontalSpeed");
    // Compares pointers, not names: both classes must hand out the very same field object for the
    // last payload index, not equal copies of it.
    EXPECT_EQ(jumpingClass->GetField(130), homingClass->GetField(130));

    // Each branch writes its own member through index 131.
    float value = 7.5f;
    // The results are asserted because the getters below prove nothing when a write has failed.
    // The value 7.5 has an exact binary form, so the comparisons can be exact too.
    ASSERT_EQ(jumpingClass->GetField(131)->SetFromFloats(jumping.Get(), 1, &value), S_OK);
    ASSERT_EQ(homingClass->GetField(131)->SetFromFloats(homing.Get(), 1, &value), S_OK);
    EXPECT_EQ(jumping->GetSmallJumpHorizontalSpeed(), 7.5f);
    EXPECT_EQ(homing->GetOrientationProportion(), 7.5f);
    EXPECT_EQ(homing->GetIsFuseDisplayed(), false);
}

// The two records use the same field names in different units. The payload limit of 1.57 is about
// half of pi, or 90 degrees; the same number in a gun record would mean less than two degrees, so
// limits cannot be copied from one to the other unconverted.
TEST(WeaponProperties, AimLimitsArePayloadRadiansAndGunDegrees)
{
    ZefPtr<PayloadWeaponPropertiesContainer> payload = NewRecord<PayloadWeaponPropertiesContainer>();
    ZefPtr<GunWeaponPropertiesContainer> gun = NewRecord<GunWeaponPropertiesContainer>();
    // The f suffix is needed: 1.57 has no exact binary form, and a float compared with the double
    // 1.57 would differ.
    EXPECT_EQ(payload->GetMinAimAngle(), -1.57f);
    EXPECT_EQ(payload->GetMaxAimAngle(), 1.57f);
    EXPECT_EQ(gun->GetMinAimAngle(), 0.0f); // degrees, set by the data
    EXPECT_EQ(gun->GetWaitForSoundDelay(), 1000u);
    // Belongs to the base record (index 16), so this also checks that a derived record gets the
    // defaults of its ancestor.
    EXPECT_EQ(gun->GetRetreatTimeOverride(), -1);
}

// Follows one array through copy on write. A storage block may be shared until someone calls Edit,
// which gives the caller a block of its own, so a clone needs no string copies and a later change
// to it leaves the source as it was.
TEST(WeaponProperties, CameraListStartsSharedAndACopySharesItsBlock)
{
    ZefPtr<PayloadWeaponPropertiesContainer> payload = NewRecord<PayloadWeaponPropertiesContainer>();
    EXPECT_TRUE(payload->m_CameraId.GetBlock()->IsSharedEmpty());
    // Edit(2) sets the count to 2 and returns the first element for filling. It also moves the
    // array off the shared empty block, which must not be written to because it does not belong to
    // this array alone.
    XString* names = payload->m_CameraId.Edit(2);
    names[0] = XString("HomingMissileChaseCamera");
    names[1] = XString("HomingMissileFlyCamera");
    // Clone returns the base pointer type. The cast down is valid because a clone has the class of
    // its source, and the null check has to come before the first use of the copy.
    ZefPtr<PayloadWeaponPropertiesContainer> copy(
        static_cast<PayloadWeaponPropertiesContainer*>(XContainer::Clone(payload.Get())));
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_EQ(copy->m_CameraId.GetBlock(), payload->m_CameraId.GetBlock());
    // Cuts the copy to one name. If Edit worked on the shared block in place, the payload would
    // drop to one name too; the next two checks expect it to keep its count of 2 and its second
    // name.
    copy->m_CameraId.Edit(1);
    EXPECT_EQ(payload->m_CameraId.GetCount(), 2u);
    EXPECT_STREQ(payload->m_CameraId[1].GetText(), "HomingMissileFlyCamera");
}

// GoogleTest makes a new fixture object for each test and encoding, so a BankFolder is not carried
// over from one run to the next.
class WeaponPropertyBankTest : public ::testing::TestWithParam<Encoding>
{
protected:
    BankFolder m_Folder;
};

// Sets bad numbers through the ordinary setters and expects the load to refuse them. The test
// relies on the setters letting the number through; a check added to a setter would leave nothing
// bad in the bank, and the expectations would fail.
TEST_P(WeaponPropertyBankTest, EnumerationsOutOfRangeAreRefused)
{
    ZefPtr<BaseWeaponContainer> base = NewRecord<BaseWeaponContainer>();
    base->SetWeaponType(WeaponTypeEnum(12));
    EXPECT_TRUE(RecordIsRefusedOnLoad(base.Get(), GetParam(), m_Folder));

    // The bad value sits in DetonateMultiEffect, index 74, which the flying record inherits from
    // the payload one, two levels up. The range check must cover inherited enumerations, and a
    // good value in a later field (FlyingSpeed, 147) must not save the record.
    ZefPtr<FlyingPayloadWeaponPropertiesContainer> flying = NewRecord<FlyingPayloadWeaponPropertiesContainer>();
    flying->SetDetonateMultiEffect(DetonationTypeEnum(5));
    flying->SetFlyingSpeed(3.0f);
    EXPECT_TRUE(RecordIsRefusedOnLoad(flying.Get(), GetParam(), m_Folder));

    // 0xFFFFFFFF is -1 when taken as a signed number. A range test that compared signed values
    // with the upper limit alone would accept it.
    ZefPtr<MeleeWeaponPropertiesContainer> melee = NewRecord<MeleeWeaponPropertiesContainer>();
    melee->SetMeleeType(MeleeWeaponEnum(0xFFFFFFFFu));
    EXPECT_TRUE(RecordIsRefusedOnLoad(melee.Get(), GetParam(), m_Folder));

    // The last value of each is kept.
    ZefPtr<MeleeWeaponPropertiesContainer> tailNail = NewRecord<MeleeWeaponPropertiesContainer>();
    // The counterpart to the refusals above: a value at the end of the range has to pass, which
    // catches a limit that is one too low and a helper that reports refusal for everything.
    tailNail->SetMeleeType(kMeleeTailNail);
    tailNail->SetAccuracyMeter(false);
    EXPECT_FALSE(RecordIsRefusedOnLoad(tailNail.Get(), GetParam(), m_Folder));
}

// Supplies the encodings; without this line the TEST_P above has no parameters and its body does
// not run.
INSTANTIATE_TEST_SUITE_P(Encodings, WeaponPropertyBankTest, ::testing::ValuesIn(kEncodings), EncodingName);

} // namespace

// Stands outside the unnamed namespace so that other source files can link to it. The span refers
// to kClasses, which lasts as long as the program, so callers may keep it. It should be called
// after start-up, when the joined lists have been filled.
std::span<const ExpectedClass> RecordClassesUnderTest()
{
    return kClasses;
}
