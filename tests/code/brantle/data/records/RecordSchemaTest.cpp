// Every record class against a table of its fields written from the record descriptions:
// attribute index, name, value type, the value a new record holds and the schema default.
// A swapped default (WeaponAngle 0.6 as the schema default, say) fails here.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/IntegerArray.h"
#include "code/brantle/data/match/SingleLevelDetailsContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/match/UnlockFlags.h"
#include "code/brantle/data/weapons/MineFactoryContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "engine/runtime/described/MField.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/runtime/object/ZefCore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Type: a value type name, or "Array:" and the element type. Values: numbers as decimals,
// Booleans "true"/"false", strings as they stand, vectors "x,y,z", enumerations by their full
// value name, arrays "[]" or "[e0,e1,...]".
struct ExpectedField
{
    // Passed to GetField, so the row is matched by this number and not by its place in the table.
    uint32_t Index;
    // Compared letter for letter and also looked up with FindField, so spelling counts:
    // TeamDataContainer has both GribCountStart and GribsCountEnd.
    const char* Name;
    // Must equal the name in the field's type information. For arrays the part after "Array:" is
    // compared with the element type.
    const char* Type;
    // What a record holds straight after it is made, as text that ValueIs or ArrayIs turns back
    // into a value.
    const char* Initial;
    // What the field description itself gives as default, which may differ from Initial. It is not
    // read for arrays.
    const char* SchemaDefault;
};

// Signed counts, all starting at 0. There is no LowGravity here, so from Teleport (23) on, each
// index is one lower than that of the same name in WeaponDelays.
const ExpectedField kWeaponInventoryFields[] = {
    {0, "Bazooka", "Int8", "0", "0"},        {1, "Grenade", "Int8", "0", "0"},
    {2, "ClusterGrenade", "Int8", "0", "0"}, {3, "Airstrike", "Int8", "0", "0"},
    {4, "Dynamite", "Int8", "0", "0"},       {5, "RidoViriVavoziv", "Int8", "0", "0"},
    {6, "BananaBomb", "Int8", "0", "0"},     {7, "Landmine", "Int8", "0", "0"},
    {8, "Shotgun", "Int8", "0", "0"},        {9, "BaseballBat", "Int8", "0", "0"},
    {10, "Prod", "Int8", "0", "0"},          {11, "FirePunch", "Int8", "0", "0"},
    {12, "HomingMissile", "Int8", "0", "0"}, {13, "Flood", "Int8", "0", "0"},
    {14, "Sheep", "Int8", "0", "0"},         {15, "GasCanister", "Int8", "0", "0"},
    {16, "OldWoman", "Int8", "0", "0"},      {17, "DaredidoRodaze", "Int8", "0", "0"},
    {18, "SuperSheep", "Int8", "0", "0"},    {19, "Girder", "Int8", "0", "0"},
    {20, "BridgeKit", "Int8", "0", "0"},     {21, "NinjaRope", "Int8", "0", "0"},
    {22, "Parachute", "Int8", "0", "0"},     {23, "Teleport", "Int8", "0", "0"},
    {24, "Jetpack", "Int8", "0", "0"},       {25, "SkipGo", "Int8", "0", "0"},
    {26, "Surrender", "Int8", "0", "0"},     {27, "ChangeGrib", "Int8", "0", "0"},
    {28, "Redbull", "Int8", "0", "0"},       {29, "WeaponFactoryWeapon", "Int8", "0", "0"},
    {30, "Starburst", "Int8", "0", "0"},     {31, "AlienAbduction", "Int8", "0", "0"},
    {32, "Fatkins", "Int8", "0", "0"},       {33, "Scouser", "Int8", "0", "0"},
    {34, "NoMoreNails", "Int8", "0", "0"},   {35, "Pipe", "Int8", "0", "0"},
    {36, "PoisonArrow", "Int8", "0", "0"},   {37, "SentryGun", "Int8", "0", "0"},
    {38, "SniperRifle", "Int8", "0", "0"},   {39, "SuperAirstrike", "Int8", "0", "0"},
    {40, "BubbleTrouble", "Int8", "0", "0"},
};

// Unsigned, unlike the inventory, and with LowGravity at 23. That moves Teleport to 24 and the
// last entry, BubbleTrouble, to 41, so an index from one record must not be used on the other.
const ExpectedField kWeaponDelaysFields[] = {
    {0, "Bazooka", "Uint8", "0", "0"},
    {1, "Grenade", "Uint8", "0", "0"},
    {2, "ClusterGrenade", "Uint8", "0", "0"},
    {3, "Airstrike", "Uint8", "0", "0"},
    {4, "Dynamite", "Uint8", "0", "0"},
    {5, "RidoViriVavoziv", "Uint8", "0", "0"},
    {6, "BananaBomb", "Uint8", "0", "0"},
    {7, "Landmine", "Uint8", "0", "0"},
    {8, "Shotgun", "Uint8", "0", "0"},
    {9, "BaseballBat", "Uint8", "0", "0"},
    {10, "Prod", "Uint8", "0", "0"},
    {11, "FirePunch", "Uint8", "0", "0"},
    {12, "HomingMissile", "Uint8", "0", "0"},
    {13, "Flood", "Uint8", "0", "0"},
    {14, "Sheep", "Uint8", "0", "0"},
    {15, "GasCanister", "Uint8", "0", "0"},
    {16, "OldWoman", "Uint8", "0", "0"},
    {17, "DaredidoRodaze", "Uint8", "0", "0"},
    {18, "SuperSheep", "Uint8", "0", "0"},
    {19, "Girder", "Uint8", "0", "0"},
    {20, "BridgeKit", "Uint8", "0", "0"},
    {21, "NinjaRope", "Uint8", "0", "0"},
    {22, "Parachute", "Uint8", "0", "0"},
    {23, "LowGravity", "Uint8", "0", "0"},
    {24, "Teleport", "Uint8", "0", "0"},
    {25, "Jetpack", "Uint8", "0", "0"},
    {26, "SkipGo", "Uint8", "0", "0"},
    {27, "Surrender", "Uint8", "0", "0"},
    {28, "ChangeGrib", "Uint8", "0", "0"},
    {29, "Redbull", "Uint8", "0", "0"},
    {30, "WeaponFactoryWeapon", "Uint8", "0", "0"},
    {31, "Starburst", "Uint8", "0", "0"},
    {32, "AlienAbduction", "Uint8", "0", "0"},
    {33, "Fatkins", "Uint8", "0", "0"},
    {34, "Scouser", "Uint8", "0", "0"},
    {35, "NoMoreNails", "Uint8", "0", "0"},
    {36, "Pipe", "Uint8", "0", "0"},
    {37, "PoisonArrow", "Uint8", "0", "0"},
    {38, "SentryGun", "Uint8", "0", "0"},
    {39, "SniperRifle", "Uint8", "0", "0"},
    {40, "SuperAirstrike", "Uint8", "0", "0"},
    {41, "BubbleTrouble", "Uint8", "0", "0"},
};

// The floats are written as plain "0"; they are parsed with strtof, so a decimal point is not
// needed.
const ExpectedField kMineFactoryContainerFields[] = {
    {0, "NumMineActivation", "Uint8", "0", "0"},  {1, "NumTurnsInactive", "Uint8", "0", "0"},
    {2, "MineVelocityX", "Float32", "0", "0"},    {3, "MineVelocityY", "Float32", "0", "0"},
    {4, "MineVelocityZ", "Float32", "0", "0"},    {5, "DamageMagnitude", "Float32", "0", "0"},
    {6, "ImpulseMagnitude", "Float32", "0", "0"}, {7, "GribDamageRadius", "Float32", "0", "0"},
    {8, "LandDamageRadius", "Float32", "0", "0"}, {9, "ImpulseRadius", "Float32", "0", "0"},
};

// The two enumerations at 22 and 23 are given by value name. The number read from the record is
// turned into its name before the comparison, so renaming a value fails here too.
const ExpectedField kTeamDataContainerFields[] = {
    {0, "Name", "String", "", ""},
    {1, "Active", "Boolean", "false", "false"},
    {2, "GribCountStart", "Uint8", "0", "0"},
    {3, "TeamColour", "Uint8", "0", "0"},
    {4, "TeamMustSurvive", "Boolean", "false", "false"},
    {5, "AlliedGroup", "Uint8", "0", "0"},
    {6, "DisableCPUAttack", "Boolean", "false", "false"},
    {7, "IsAIControlled", "Boolean", "false", "false"},
    {8, "RoundsWon", "Uint8", "0", "0"},
    {9, "GraveIndex", "Uint8", "0", "0"},
    {10, "GribsCountEnd", "Uint8", "0", "0"},
    {11, "Surrendered", "Boolean", "false", "false"},
    {12, "ScorePoints", "Uint32", "0", "0"},
    {13, "FlagGfxName", "String", "", ""},
    {14, "IsCrateSpyActive", "Boolean", "false", "false"},
    {15, "Skill", "Uint8", "0", "0"},
    {16, "IsLocal", "Boolean", "false", "false"},
    {17, "ATT_Hat", "String", "", ""},
    {18, "ATT_Glasses", "String", "", ""},
    {19, "ATT_Gloves", "String", "", ""},
    {20, "ATT_Tash", "String", "", ""},
    {21, "SfxBankName", "String", "", ""},
    {22, "GribpotSuperWeapon", "Enum", "kWeaponUndefined", "kWeaponUndefined"},
    {23, "DefaultCameraDistance", "Enum", "kCloseup", "kCloseup"},
};

const ExpectedField kTeamPersistDataContainerFields[] = {
    {0, "RoundsWon", "Uint32", "0", "0"},
};

const ExpectedField kIntegerArrayFields[] = {
    {0, "Integers", "Array:Uint32", "[]", "[]"},
};

const ExpectedField kSingleLevelDetailsContainerFields[] = {
    {0, "ScriptNames", "Array:String", "[]", "[]"},
};

// The one table whose arrays do not start empty: a new record holds ten zeros in each list. The
// "[]" in the default column is a filler, since defaults of arrays are not compared.
const ExpectedField kUnlockFlagsFields[] = {
    {0, "OldState", "Array:Uint32", "[0,0,0,0,0,0,0,0,0,0]", "[]"},
    {1, "NewState", "Array:Uint32", "[0,0,0,0,0,0,0,0,0,0]", "[]"},
};

// Three rows start with a value other than their schema default: WeaponAngle (0.6 against 0),
// WeaponFuse and WeaponHerd (both 3 against 0). The permission flags fill indexes 59 to 101
// without a gap and all start at 1; the permission tests walk that range by number, so a field
// added before or inside it shifts them.
const ExpectedField kGribDataContainerFields[] = {
    {0, "Name", "String", "", ""},
    {1, "Active", "Boolean", "false", "false"},
    {2, "PlayedInGame", "Boolean", "false", "false"},
    {3, "Position", "Vector3f", "0,0,0", "0,0,0"},
    {4, "ForcedCameraOffset", "Vector3f", "0,0,0", "0,0,0"},
    {5, "Velocity", "Vector3f", "0,0,0", "0,0,0"},
    {6, "Aftertouch", "Vector3f", "0,0,0", "0,0,0"},
    {7, "InputImpulse", "Vector3f", "0,0,0", "0,0,0"},
    {8, "Acceleration", "Vector3f", "0,0,0", "0,0,0"},
    {9, "SupportNormal", "Vector3f", "0,0,0", "0,0,0"},
    {10, "Orientation", "Vector3f", "0,0,0", "0,0,0"},
    {11, "AngularVelocity", "Vector3f", "0,0,0", "0,0,0"},
    {12, "ControlX", "Float32", "0", "0"},
    {13, "ControlY", "Float32", "0", "0"},
    {14, "LastLogicalUpdate", "Uint32", "0", "0"},
    {15, "SupportFrame", "Uint16", "0", "0"},
    {16, "SupportVoxel", "Uint16", "0", "0"},
    {17, "WeaponAngle", "Float32", "0.6", "0"},
    {18, "WeaponFuse", "Uint32", "3", "0"},
    {19, "WeaponIsBounceMax", "Boolean", "false", "false"},
    {20, "WeaponHerd", "Uint32", "3", "0"},
    {21, "TeamIndex", "Uint8", "0", "0"},
    {22, "PositionInTeam", "Uint8", "0", "0"},
    {23, "PhysicsOverride", "Uint32", "0", "0"},
    {24, "Flags", "Uint32", "0", "0"},
    {25, "PhysicsState", "Enum", "kGPS_Undefined", "kGPS_Undefined"},
    {26, "WeaponIndex", "Enum", "kWeaponBazooka", "kWeaponBazooka"},
    {27, "InitialEnergy", "Int32", "0", "0"},
    {28, "Energy", "Uint16", "0", "0"},
    {29, "CPUFixedWeapon", "Uint8", "0", "0"},
    {30, "CPUActionRadius", "Uint16", "0", "0"},
    {31, "ArtilleryMode", "Boolean", "false", "false"},
    {32, "PoisonRate", "Uint32", "0", "0"},
    {33, "PendingPoison", "Uint32", "0", "0"},
    {34, "PlaceGribAtPosition", "Boolean", "false", "false"},
    {35, "PoolDamagePending", "Array:Int32", "[]", "[]"},
    {36, "SfxBankName", "String", "", ""},
    {37, "Spawn", "String", "", ""},
    {38, "IsParachuteSpawn", "Boolean", "false", "false"},
    {39, "IsAllowedToTakeTurn", "Boolean", "true", "true"},
    {40, "GunWobblePitch", "Float32", "0", "0"},
    {41, "GunWobbleYaw", "Float32", "0", "0"},
    {42, "LipSynchBank", "Uint8", "255", "255"},
    {43, "ATT_Hat", "String", "", ""},
    {44, "ATT_Glasses", "String", "", ""},
    {45, "ATT_Gloves", "String", "", ""},
    {46, "ATT_Tash", "String", "", ""},
    {47, "MovedByImpulse", "Boolean", "true", "true"},
    {48, "GraphicalOrientation", "Vector3f", "0,0,0", "0,0,0"},
    {49, "Scale", "Vector3f", "0,0,0", "0,0,0"},
    {50, "LastCollisionNormal", "Vector3f", "0,0,0", "0,0,0"},
    {51, "LogicAnimState", "Uint32", "0", "0"},
    {52, "SlopeAngle", "Float32", "0", "0"},
    {53, "DamagePending", "Int32", "0", "0"},
    {54, "CurrentEnergy", "Int32", "0", "0"},
    {55, "IsAfterTouching", "Boolean", "false", "false"},
    {56, "AfterTouchVector", "Vector3f", "0,0,0", "0,0,0"},
    {57, "IsHatWearer", "Boolean", "false", "false"},
    {58, "IsQuickWalking", "Boolean", "false", "false"},
    {59, "AllowBazooka", "Int8", "1", "1"},
    {60, "AllowGrenade", "Int8", "1", "1"},
    {61, "AllowClusterGrenade", "Int8", "1", "1"},
    {62, "AllowAirstrike", "Int8", "1", "1"},
    {63, "AllowDynamite", "Int8", "1", "1"},
    {64, "AllowRidoViriVavoziv", "Int8", "1", "1"},
    {65, "AllowBananaBomb", "Int8", "1", "1"},
    {66, "AllowLandmine", "Int8", "1", "1"},
    {67, "AllowShotgun", "Int8", "1", "1"},
    {68, "AllowBaseballBat", "Int8", "1", "1"},
    {69, "AllowProd", "Int8", "1", "1"},
    {70, "AllowFirePunch", "Int8", "1", "1"},
    {71, "AllowHomingMissile", "Int8", "1", "1"},
    {72, "AllowFlood", "Int8", "1", "1"},
    {73, "AllowSheep", "Int8", "1", "1"},
    {74, "AllowGasCanister", "Int8", "1", "1"},
    {75, "AllowOldWoman", "Int8", "1", "1"},
    {76, "AllowDaredidoRodaze", "Int8", "1", "1"},
    {77, "AllowSuperSheep", "Int8", "1", "1"},
    {78, "AllowGirder", "Int8", "1", "1"},
    {79, "AllowBridgeKit", "Int8", "1", "1"},
    {80, "AllowNinjaRope", "Int8", "1", "1"},
    {81, "AllowParachute", "Int8", "1", "1"},
    {82, "AllowLowGravity", "Int8", "1", "1"},
    {83, "AllowTeleport", "Int8", "1", "1"},
    {84, "AllowJetpack", "Int8", "1", "1"},
    {85, "AllowSkipGo", "Int8", "1", "1"},
    {86, "AllowSurrender", "Int8", "1", "1"},
    {87, "AllowChangeGrib", "Int8", "1", "1"},
    {88, "AllowRedbull", "Int8", "1", "1"},
    {89, "AllowArmour", "Int8", "1", "1"},
    {90, "AllowWeaponFactoryWeapon", "Int8", "1", "1"},
    {91, "AllowStarburst", "Int8", "1", "1"},
    {92, "AllowAlienAbduction", "Int8", "1", "1"},
    {93, "AllowFatkins", "Int8", "1", "1"},
    {94, "AllowScouser", "Int8", "1", "1"},
    {95, "AllowNoMoreNails", "Int8", "1", "1"},
    {96, "AllowPipe", "Int8", "1", "1"},
    {97, "AllowPoisonArrow", "Int8", "1", "1"},
    {98, "AllowSentryGun", "Int8", "1", "1"},
    {99, "AllowSniperRifle", "Int8", "1", "1"},
    {100, "AllowSuperAirstrike", "Int8", "1", "1"},
    {101, "AllowBubbleTrouble", "Int8", "1", "1"},
    {102, "TeleportIn", "Boolean", "false", "false"},
    {103, "IsEmotional", "Boolean", "true", "true"},
    {104, "HasDrunkRedbull", "Boolean", "false", "false"},
    {105, "Armoured", "Boolean", "false", "false"},
};

// Start value and schema default agree in every row. Many are not zero, so a constructor that
// forgot a field, or a description without its default, shows up here. Fractions such as 0.04 are
// compared as the nearest float.
const ExpectedField kAIParametersContainerFields[] = {
    {0, "WeightingThisGribValue", "Float32", "1.0", "1.0"},
    {1, "WeightingGribVital", "Float32", "1000.0", "1000.0"},
    {2, "WeightingGribHealth", "Float32", "0.04", "0.04"},
    {3, "WeightingGribPoisoned", "Float32", "0.08", "0.08"},
    {4, "WeightingGribExchange", "Float32", "0.5", "0.5"},
    {5, "WeightingGribLastInTeam", "Float32", "2.0", "2.0"},
    {6, "WeightingGribNearbyGribs", "Float32", "0.02", "0.02"},
    {7, "WeightingGribMilesAway", "Float32", "0.1", "0.1"},
    {8, "WeightingAttack", "Float32", "2.0", "2.0"},
    {9, "WeightingExplosiveSecondaryDamage", "Float32", "1.0", "1.0"},
    {10, "WeightingExplosiveNearbyThreat", "Float32", "4.0", "4.0"},
    {11, "WeightingKillTarget", "Float32", "200.0", "200.0"},
    {12, "WeightingMultipleUse", "Float32", "1.5", "1.5"},
    {13, "WeightingPunchThroughLand", "Float32", "10.0", "10.0"},
    {14, "WeightingPreferNearbyTargets", "Float32", "0.0", "0.0"},
    {15, "WeightingBestMissShotMultipleUse", "Float32", "1.5", "1.5"},
    {16, "WeightingPreferVariety", "Float32", "0.2", "0.2"},
    {17, "ShotErrorProjectile", "Float32", "0.2", "0.2"},
    {18, "ShotErrorDirect", "Float32", "0.1", "0.1"},
    {19, "ShotErrorDirectNonStrafe", "Float32", "0.05", "0.05"},
    {20, "DelayAtStart", "Float32", "3.0", "3.0"},
    {21, "DelayBeforeFire", "Float32", "1.0", "1.0"},
    {22, "ProjectileSweetSpotDistance", "Float32", "10.0", "10.0"},
    {23, "StrikeSweetSpotDistance", "Float32", "2.0", "2.0"},
    {24, "ClusterDistanceAboveTarget", "Float32", "10.0", "10.0"},
    {25, "MaximumDistanceTargetConsidered", "Float32", "100000.0", "100000.0"},
    {26, "ForbidShotsWhenMightAffectAITrigger", "Float32", "0.0", "0.0"},
    {27, "WeightingPlanScoreRandomise", "Float32", "0.2", "0.2"},
    {28, "AddScoreMoveIfNotMoved", "Float32", "10000.0", "10000.0"},
    {29, "AddScoreMove", "Float32", "10.0", "10.0"},
    {30, "DelayBeforeFirstMove", "Float32", "2.0", "2.0"},
    {31, "DelayBeforeNonFirstMove", "Float32", "0.0", "0.0"},
    {32, "RandomSmallMoveRange", "Float32", "100.0", "100.0"},
    {33, "ReduceMoveScoreFurtherThan", "Float32", "100.0", "100.0"},
    {34, "AddScoreCollectSomething", "Float32", "15000.0", "15000.0"},
    {35, "WeightCollectWeapon", "Float32", "1.0", "1.0"},
    {36, "WeightCollectHealth", "Float32", "1.0", "1.0"},
    {37, "WeightCollectHealthWhenPoisoned", "Float32", "3.0", "3.0"},
    {38, "WeightCollectUtility", "Float32", "1.0", "1.0"},
    {39, "AllowCollectNormalCrate", "Boolean", "true", "true"},
    {40, "LikeToCollectHealthWhenHealthBelow", "Float32", "25.0", "25.0"},
    {41, "ReduceMoveScoreIfTimeLeftLessThan", "Float32", "20.0", "20.0"},
    {42, "ForbidMoveIfWouldLeaveTimeLessThan", "Float32", "10.0", "10.0"},
    {43, "WeightingPreferAttackHumans", "Float32", "1.0", "1.0"},
    {44, "MemoryImproveAccuracyMatchRadius", "Float32", "200.0", "200.0"},
    {45, "MemoryImproveAccuracyEffect", "Float32", "1.0", "1.0"},
    {46, "TargetDetailObject", "String", "", ""},
    {47, "AddScoreTeleport", "Float32", "1.0", "1.0"},
    {48, "WeightStrikeSecondaryTarget", "Float32", "1.0", "1.0"},
    {49, "ConsidersStrikeThrustDirection", "Boolean", "true", "true"},
    {50, "ShotErrorStrike", "Float32", "0.0", "0.0"},
    {51, "StrafeProgressiveErrorScale", "Float32", "0.98", "0.98"},
    {52, "MovementJumpForwardAllowed", "Boolean", "true", "true"},
    {53, "MovementJumpBackflipAllowed", "Boolean", "true", "true"},
    {54, "MovementJumpError", "Float32", "0.0", "0.0"},
    {55, "WeightTeleportDefensivePos", "Float32", "1.0", "1.0"},
    {56, "WeightTeleportOffensivePos", "Float32", "1.0", "1.0"},
    {57, "WeightRetreatDefensivePos", "Float32", "1.0", "1.0"},
    {58, "WeightRetreatOffensivePos", "Float32", "0.0", "0.0"},
    {59, "ImaginaryCrateDetailObject", "String", "", ""},
    {60, "AttractorDetailObject", "String", "", ""},
    {61, "AttractorZoneRadius", "Float32", "50.0", "50.0"},
    {62, "MortarMaximumAimAngleAllowed", "Float32", "1.6", "1.6"},
    {63, "JetpackAboutToCrossLineLookAhead", "Float32", "4.0", "4.0"},
    {64, "PrefBazooka", "Float32", "1.0", "1.0"},
    {65, "PrefGrenade", "Float32", "1.0", "1.0"},
    {66, "PrefClusterGrenade", "Float32", "1.0", "1.0"},
    {67, "PrefAirstrike", "Float32", "1.0", "1.0"},
    {68, "PrefDynamite", "Float32", "1.0", "1.0"},
    {69, "PrefRidoViriVavoziv", "Float32", "1.0", "1.0"},
    {70, "PrefBananaBomb", "Float32", "1.0", "1.0"},
    {71, "PrefLandmine", "Float32", "1.0", "1.0"},
    {72, "PrefShotgun", "Float32", "1.0", "1.0"},
    {73, "PrefBaseballBat", "Float32", "1.0", "1.0"},
    {74, "PrefProd", "Float32", "1.0", "1.0"},
    {75, "PrefFirePunch", "Float32", "1.0", "1.0"},
    {76, "PrefHomingMissile", "Float32", "1.0", "1.0"},
    {77, "PrefFlood", "Float32", "1.0", "1.0"},
    {78, "PrefSheep", "Float32", "1.0", "1.0"},
    {79, "PrefGasCanister", "Float32", "1.0", "1.0"},
    {80, "PrefOldWoman", "Float32", "1.0", "1.0"},
    {81, "PrefDaredidoRodaze", "Float32", "1.0", "1.0"},
    {82, "PrefSuperSheep", "Float32", "1.0", "1.0"},
    {83, "PrefGirder", "Float32", "1.0", "1.0"},
    {84, "PrefBridgeKit", "Float32", "1.0", "1.0"},
    {85, "PrefNinjaRope", "Float32", "1.0", "1.0"},
    {86, "PrefParachute", "Float32", "1.0", "1.0"},
    {87, "PrefLowGravity", "Float32", "1.0", "1.0"},
    {88, "PrefTeleport", "Float32", "1.0", "1.0"},
    {89, "PrefJetpack", "Float32", "1.0", "1.0"},
    {90, "PrefSkipGo", "Float32", "1.0", "1.0"},
    {91, "PrefSurrender", "Float32", "1.0", "1.0"},
    {92, "PrefChangeGrib", "Float32", "1.0", "1.0"},
    {93, "PrefRedbull", "Float32", "1.0", "1.0"},
    {94, "PrefWeaponFactoryWeapon", "Float32", "1.0", "1.0"},
    {95, "PrefStarburst", "Float32", "1.0", "1.0"},
    {96, "PrefAlienAbduction", "Float32", "1.0", "1.0"},
    {97, "PrefFatkins", "Float32", "1.0", "1.0"},
    {98, "PrefScouser", "Float32", "1.0", "1.0"},
    {99, "PrefNoMoreNails", "Float32", "1.0", "1.0"},
    {100, "PrefPipe", "Float32", "1.0", "1.0"},
    {101, "PrefPoisonArrow", "Float32", "1.0", "1.0"},
    {102, "PrefSentryGun", "Float32", "1.0", "1.0"},
    {103, "PrefSniperRifle", "Float32", "1.0", "1.0"},
    {104, "PrefSuperAirstrike", "Float32", "1.0", "1.0"},
    {105, "PrefBubbleTrouble", "Float32", "1.0", "1.0"},
    {106, "PrefWeaponProjectile", "Float32", "1.0", "1.0"},
    {107, "PrefWeaponDirect", "Float32", "1.0", "1.0"},
    {108, "PrefWeaponStrike", "Float32", "1.0", "1.0"},
    {109, "PrefWeaponMelee", "Float32", "1.0", "1.0"},
    {110, "PrefWeaponAnimal", "Float32", "1.0", "1.0"},
};
struct ExpectedClass
{
    // Serves three ends: it is compared with the registered name, used to find the class by name,
    // and gives the test its name.
    const char* Name;
    const char* Guid; // null where the class has no published GUID
    // The descriptor itself, compared by address: lookup by name and creation by GUID must both
    // lead back to this same object.
    XContainerClass* Class;
    // Only a view of one of the tables above. Those have static lifetime, so the copies gtest
    // makes of the parameters stay valid.
    std::span<const ExpectedField> Fields;
};

// The first three classes have a null GUID, and the check that creates an object by GUID is
// skipped for them. A class listed here must derive directly from XContainer, because the
// registration test expects that parent for every row.
const ExpectedClass kClasses[] = {
    {"WeaponInventory", nullptr, WeaponInventory::StaticClass(), kWeaponInventoryFields},
    {"WeaponDelays", nullptr, WeaponDelays::StaticClass(), kWeaponDelaysFields},
    {"MineFactoryContainer", nullptr, MineFactoryContainer::StaticClass(), kMineFactoryContainerFields},
    {"TeamDataContainer", "{189788F2-EB54-45AD-91D1-A6BE4A3A2CCC}", TeamDataContainer::StaticClass(),
     kTeamDataContainerFields},
    {"TeamPersistDataContainer", "{915EA34F-1A83-436F-B694-7E32180A7590}", TeamPersistDataContainer::StaticClass(),
     kTeamPersistDataContainerFields},
    {"IntegerArray", "{8988E3A1-397F-4016-8748-B02D6A6108B1}", IntegerArray::StaticClass(), kIntegerArrayFields},
    {"SingleLevelDetailsContainer", "{0B7DAFF2-6E75-42B8-B2B3-2821A8FD9BFE}",
     SingleLevelDetailsContainer::StaticClass(), kSingleLevelDetailsContainerFields},
    {"UnlockFlags", "{DB602034-F2B5-40C4-B3E1-5B85B5539148}", UnlockFlags::StaticClass(), kUnlockFlagsFields},
    {"GribDataContainer", "{ED2831E7-70BD-4AC1-9311-AFEFDBA5D9E5}", GribDataContainer::StaticClass(),
     kGribDataContainerFields},
    {"AIParametersContainer", "{6A0DEE10-2E94-4844-B2D4-6C39CA979C90}", AIParametersContainer::StaticClass(),
     kAIParametersContainerFields},
};

// gtest finds this by the argument's type and prints the class name for a parameter instead of its
// raw bytes.
void PrintTo(const ExpectedClass& c, std::ostream* os)
{
    *os << c.Name;
}

// Cuts an expected text at its commas: "[0,1]" first loses its brackets and becomes "0,1", then
// gives {"0", "1"}. Vectors have no brackets and are cut as they stand.
std::vector<std::string> SplitList(std::string text)
{
    std::vector<std::string> parts;
    // Emptiness is tested first because front() may not be called on an empty string. Taking two
    // off the size drops both brackets, so "[]" becomes an empty text.
    if (!text.empty() && text.front() == '[')
        text = text.substr(1, text.size() - 2);
    std::stringstream in(text);
    // On an empty text the first getline fails, so "[]" gives no parts at all and not one empty
    // part. ArrayIs relies on that when it compares the counts.
    for (std::string part; std::getline(in, part, ',');)
        parts.push_back(part);
    return parts;
}

// Whether the value at data, of the field's value type, is the expected text.
::testing::AssertionResult ValueIs(const XField* field, const void* data, const std::string& expected)
{
    // The type comes from the field and not from the table, so the data is read as what it is even
    // where the table names another type. That difference is reported by the test of index, name
    // and type.
    const XTypeInfo* info = field->GetValueType()->GetTypeInfo();
    // Held as std::string so that the comparisons below go by content; two char pointers would be
    // compared by address.
    const std::string type = info->Name;
    std::string actual;
    // Stays false unless a branch finds the value equal, so a type without a branch is a failure
    // and not a silent pass.
    bool same = false;
    if (type == "Boolean") {
        // A Boolean takes one byte, and any value but 0 reads as true.
        actual = *static_cast<const uint8_t*>(data) != 0 ? "true" : "false";
        same = actual == expected;
    } else if (type == "Int8" || type == "Uint8" || type == "Int16" || type == "Uint16" || type == "Int32" ||
               type == "Uint32") {
        // The cast has to match the stored width. Reading a Uint8 as a Uint32 would take in three
        // bytes of whatever lies next to it.
        long long v = type == "Int8"     ? *static_cast<const int8_t*>(data)
                      : type == "Uint8"  ? *static_cast<const uint8_t*>(data)
                      : type == "Int16"  ? *static_cast<const int16_t*>(data)
                      : type == "Uint16" ? *static_cast<const uint16_t*>(data)
                      : type == "Int32"  ? *static_cast<const int32_t*>(data)
                                         : *static_cast<const uint32_t*>(data);
        actual = std::to_string(v);
        // Compared as numbers, not as texts: for LipSynchBank the byte 255 is set against the
        // parsed "255".
        same = v == std::strtoll(expected.c_str(), nullptr, 10);
    } else if (type == "Float32") {
        float v = *static_cast<const float*>(data);
        // Only for the failure message. It shows six decimals, so two values that differ slightly
        // can look the same there.
        actual = std::to_string(v);
        // Exact comparison works because both sides are floats. Parsed as a double, 0.6 would not
        // equal the float stored in WeaponAngle.
        same = v == std::strtof(expected.c_str(), nullptr); // the nearest float of the decimal
    } else if (type == "String") {
        // Compared as text, so an expected "" demands an empty string.
        actual = static_cast<const XString*>(data)->GetText();
        same = actual == expected;
    } else if (type == "Vector3f") {
        // The three components are read as consecutive floats in the order x, y, z.
        const float* v = static_cast<const float*>(data);
        std::vector<std::string> parts = SplitList(expected);
        actual = std::to_string(v[0]) + "," + std::to_string(v[1]) + "," + std::to_string(v[2]);
        // Must come before the loop, which indexes parts up to 2. A row with fewer or more than
        // three numbers fails here, and the loop does not run.
        same = parts.size() == 3;
        // Having same in the condition ends the loop at the first component that differs, so a
        // later match cannot cover it up.
        for (size_t i = 0; same && i < 3; ++i)
            same = v[i] == std::strtof(parts[i].c_str(), nullptr);
    } else if (type == "Enum") {
        // An enumeration is stored in 32 bits, and its value is the position of its name in the
        // field's name list.
        uint32_t v = *static_cast<const uint32_t*>(data);
        const char* const* names = field->GetEnumNames();
        // A field without names gives "?", which no row expects, so the check fails and the
        // message shows why.
        actual = names != nullptr ? names[v] : "?";
        same = actual == expected;
    } else {
        // Names the type in the message, so whoever adds a field of a new type sees that a branch
        // has to be added here.
        actual = "unchecked type " + type;
    }
    if (same)
        return ::testing::AssertionSuccess();
    // The field's name goes into the message because the loops that call this cover a whole table
    // within one test.
    return ::testing::AssertionFailure() << field->GetName() << " is " << actual << ", expected " << expected;
}

::testing::AssertionResult ArrayIs(const MField* field, const XContainer* record, const std::string& expected)
{
    // Filled in by GetConstPointer together with the returned element pointer.
    uint32_t count = 0;
    // Elements are read as 32-bit unsigned numbers, which fits the two Uint32 lists in
    // UnlockFlags. The other arrays, strings among them, are expected empty, so the count settles
    // them before an element is read. A row that expects elements of another type would need a
    // reader of its own.
    const uint32_t* elements = static_cast<const uint32_t*>(field->GetConstPointer(record, &count));
    std::vector<std::string> parts = SplitList(expected);
    // Counts are compared first, so the loop below can index both sides with i. For UnlockFlags
    // both are 10.
    if (count != parts.size())
        return ::testing::AssertionFailure()
               << field->GetName() << " holds " << count << " elements, expected " << parts.size();
    // Stops at the first element that differs and names its position.
    for (uint32_t i = 0; i < count; ++i)
        if (elements[i] != std::strtoul(parts[i].c_str(), nullptr, 10))
            return ::testing::AssertionFailure() << field->GetName() << "[" << i << "] is " << elements[i];
    return ::testing::AssertionSuccess();
}

// The parameter is one row of kClasses, so each check runs and fails separately for each class.
class RecordSchemaTest : public ::testing::TestWithParam<ExpectedClass>
{
};

TEST_P(RecordSchemaTest, ClassIsRegisteredUnderItsNameAndGuid)
{
    const ExpectedClass& c = GetParam();
    // The rest of the test reads through this pointer, so a null one ends it here.
    ASSERT_NE(c.Class, nullptr);
    EXPECT_STREQ(c.Class->GetClassInfo()->Name, c.Name);
    // The lookup by name must give this very descriptor; a second class registered under the same
    // name could be returned in its place.
    EXPECT_EQ(XContainerClass::FindByName(c.Name), c.Class);
    EXPECT_EQ(c.Class->GetParent(), &XContainer::sClass);
    EXPECT_EQ(c.Class->GetLayoutVersion(), 0);
    if (c.Guid != nullptr) {
        // Goes the whole way from GUID text through the registry to a new object. The holder
        // releases that object at the end of the block.
        ZefPtr<ZefObjectBase> made(ZefCreateInstance(ZefMakeGuid(c.Guid)));
        ASSERT_NE(made.Get(), nullptr);
        // Shows that the GUID belongs to this class: two GUIDs swapped between rows would still
        // create objects, but of the wrong class.
        EXPECT_EQ(made->GetClass(), c.Class);
    }
}

TEST_P(RecordSchemaTest, FieldsHaveTheirIndexNameAndType)
{
    const ExpectedClass& c = GetParam();
    ZefPtr<ZefObjectBase> record(c.Class->CreateInstance()); // initialises the class
    // Catches a field that the class has and the table lacks, which the loop over the table would
    // not notice.
    ASSERT_EQ(c.Class->GetAllFieldCount(), c.Fields.size());
    for (const ExpectedField& e : c.Fields) {
        // Looked up by index here and by name at the end of the loop; both ways must give the same
        // field object.
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr) << e.Name;
        EXPECT_EQ(f->GetIndex(), e.Index) << e.Name;
        EXPECT_STREQ(f->GetName(), e.Name);
        std::string type = e.Type;
        // rfind with position 0 can match only at the very start, so this tests the prefix without
        // searching the rest.
        bool array = type.rfind("Array:", 0) == 0;
        EXPECT_EQ(f->IsArray(), array) << e.Name;
        // Six is the length of "Array:", so "Array:Uint32" leaves "Uint32", the type of the
        // elements.
        EXPECT_STREQ(f->GetValueType()->GetTypeInfo()->Name, array ? type.substr(6).c_str() : type.c_str());
        // No listed field may carry either mark, so marking one of them fails here even if its
        // name and type stay the same.
        EXPECT_FALSE(f->IsTransient() || f->IsObsolete()) << e.Name;
        EXPECT_EQ(c.Class->FindField(e.Name), f);
    }
}

TEST_P(RecordSchemaTest, NewRecordHoldsTheConstructorValues)
{
    const ExpectedClass& c = GetParam();
    // The cast to XContainer holds because every class in the table has it as parent, which the
    // registration test checks.
    ZefPtr<XContainer> record(static_cast<XContainer*>(c.Class->CreateInstance()));
    // Ends the test if no record could be made; its fields are read below.
    ASSERT_NE(record.Get(), nullptr);
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr);
        // Arrays go to ArrayIs, which needs the element count as well as the address. All other
        // kinds are one value at one address.
        if (f->IsArray())
            EXPECT_TRUE(ArrayIs(static_cast<const MField*>(f), record.Get(), e.Initial));
        else
            EXPECT_TRUE(ValueIs(f, f->GetConstPointer(record.Get()), e.Initial));
    }
}

TEST_P(RecordSchemaTest, FieldsDescribeTheirSchemaDefaults)
{
    const ExpectedClass& c = GetParam();
    // Its contents are not looked at. Making it initialises the class, and only then are the
    // fields asked for.
    ZefPtr<ZefObjectBase> record(c.Class->CreateInstance());
    for (const ExpectedField& e : c.Fields) {
        const XField* f = c.Class->GetField(e.Index);
        ASSERT_NE(f, nullptr);
        if (f->IsArray())
            continue; // arrays describe no default
        // Text defaults are read through GetDefaultText and compared as strings. The other kinds
        // give the address of a value, which ValueIs can read like one in a record.
        if (f->GetKind() == XFieldKind::String) {
            EXPECT_STREQ(f->GetDefaultText().GetText(), e.SchemaDefault) << e.Name;
            continue;
        }
        // The same reader as for new records, with the default column as the expected text:
        // WeaponAngle must give 0 here, though a new record holds 0.6.
        EXPECT_TRUE(ValueIs(f, f->GetDefault(), e.SchemaDefault));
    }
}

// gtest allows only letters, digits and underscores in such names and wants each to be unique, so
// a class can have only one row in kClasses.
std::string ClassName(const ::testing::TestParamInfo<ExpectedClass>& info)
{
    return info.param.Name;
}

// Ten classes and four checks make 40 tests, each ending in its class name, as in
// FieldsHaveTheirIndexNameAndType/UnlockFlags. A new class needs only a field table and a row in
// kClasses.
INSTANTIATE_TEST_SUITE_P(GameRecords, RecordSchemaTest, ::testing::ValuesIn(kClasses), ClassName);

} // namespace
