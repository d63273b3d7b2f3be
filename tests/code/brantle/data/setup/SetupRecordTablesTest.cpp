// Every set-up, scheme, stored-team, weapon-factory and small record class against a table of its
// fields written from the record descriptions; RecordTableChecks.cpp runs the checks.
#include "tests/code/brantle/data/RecordTableChecks.h"

#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/setup/LevelDetails.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/SoundBankData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/setup/WeaponFactoryCostContainer.h"

#include <deque>
#include <string>
#include <vector>

namespace {

// Each row gives a field's index, its name, its type, the text of its value in a newly constructed
// record and the text of its schema default. The last two usually agree, and differ only where a
// constructor fills an array that the schema leaves empty, as Gribs does in the stored-team table.
// Indices run from 0 without gaps in declaration order, so a field put into the middle of the
// record moves every later row. Here -1 stands in RetreatTime and FuseTime, and DetonationFX is
// the one text that does not start empty.
const ExpectedField kWeaponFactoryContainerFields[] = {
    {0, "Name", "String", "", ""},
    {1, "Type", "Enum", "kWT_Projectile", "kWT_Projectile"},
    {2, "Detonate", "Enum", "kWD_Fused", "kWD_Fused"},
    {3, "Homing", "Boolean", "false", "false"},
    {4, "HomingAvoidLand", "Boolean", "false", "false"},
    {5, "EffectedByWind", "Boolean", "false", "false"},
    {6, "FireOnGround", "Boolean", "false", "false"},
    {7, "Poison", "Boolean", "false", "false"},
    {8, "RetreatTime", "Int32", "-1", "-1"},
    {9, "GribDamageRadius", "Float32", "0.75", "0.75"},
    {10, "GribDamageMagnitude", "Float32", "0.75", "0.75"},
    {11, "LandDamageRadius", "Float32", "0.6", "0.6"},
    {12, "ProjectileCollisionRadius", "Float32", "1.0", "1.0"},
    {13, "Push", "Float32", "0.6", "0.6"},
    {14, "FuseTime", "Int32", "-1", "-1"},
    {15, "GraphicalResourceID", "Array:String", "[]", "[]"},
    {16, "GraphicalLocatorID", "Array:String", "[]", "[]"},
    {17, "LaunchFX", "String", "", ""},
    {18, "ArielFX", "String", "", ""},
    {19, "DetonationFX", "String", "EffectExplosion", "EffectExplosion"},
    {20, "PayloadResourceId", "Enum", "kWP_Classic", "kWP_Classic"},
    {21, "ProjectileLaunchType", "Enum", "kWL_Thrown", "kWL_Thrown"},
    {22, "ProjectilePowersUp", "Boolean", "true", "true"},
    {23, "ProjectileNumClusters", "Uint32", "0", "0"},
    {24, "ProjectileMaxPower", "Float32", "1.0", "1.0"},
    {25, "ClusterSpread", "Float32", "0.3", "0.3"},
    {26, "ClusterMaxSpeed", "Float32", "0.0", "0.0"},
};

// Both weapon parts start as null, so a new store holds no weapon records until a caller sets
// them. RemoveTeam relies on this split between the store and its parts: it moves the parts from
// slot to slot and leaves the store where it is.
const ExpectedField kStoreWeaponFactoryFields[] = {
    {0, "StockWeapon", "Boolean", "false", "false"},
    {1, "Weapon", "Container", "null", "null"},
    {2, "Cluster", "Container", "null", "null"},
};

// An array of records is written as "Array:Container", whatever the class of its elements, and
// "[]" is the empty array. The element class is therefore not checked by this row.
const ExpectedField kWeaponFactoryCollectiveFields[] = {
    {0, "Weapons", "Array:Container", "[]", "[]"},
};

// The three cost tables belong to classes derived from WeaponFactoryCostContainer. That base has
// no fields of its own, so the numbering of each derived class begins at 0. A field added to the
// base would come first and shift the rows of all three tables.
const ExpectedField kAirstrikeCostFields[] = {
    {0, "BombletCost", "Float32", "0", "0"},        {1, "WindCost", "Float32", "0", "0"},
    {2, "DetonateImpactCost", "Float32", "0", "0"}, {3, "DetonateAtRestCost", "Float32", "0", "0"},
    {4, "PoisonCost", "Float32", "0", "0"},         {5, "LandDamageRadiusCost", "Float32", "0", "0"},
    {6, "PushCostCost", "Float32", "0", "0"},       {7, "GribDamageCost", "Float32", "0", "0"},
};

// Seventeen fields, as in the thrown table, but not the same seventeen. PowersUpCost, HomingCost
// and HomingAvoidLandCost are found only here, and shared names sit at other indices: ClustersCost
// is 5 here and 1 for thrown weapons. Rows can't be copied between the two tables without
// renumbering them.
const ExpectedField kLaunchedCostFields[] = {
    {0, "MaxPowerCost", "Float32", "0", "0"},
    {1, "PowersUpCost", "Float32", "0", "0"},
    {2, "HomingCost", "Float32", "0", "0"},
    {3, "HomingAvoidLandCost", "Float32", "0", "0"},
    {4, "FuseAdjustableCost", "Float32", "0", "0"},
    {5, "ClustersCost", "Float32", "0", "0"},
    {6, "ClusterSpreadCost", "Float32", "0", "0"},
    {7, "ClusterDetonateImpactCost", "Float32", "0", "0"},
    {8, "ClusterDetonateRest", "Float32", "0", "0"},
    {9, "ClusterLandDamageRadiusCost", "Float32", "0", "0"},
    {10, "ClusterPushCostCost", "Float32", "0", "0"},
    {11, "ClusterGribDamageCost", "Float32", "0", "0"},
    {12, "WindCost", "Float32", "0", "0"},
    {13, "PoisonCost", "Float32", "0", "0"},
    {14, "LandDamageRadiusCost", "Float32", "0", "0"},
    {15, "PushCostCost", "Float32", "0", "0"},
    {16, "GribDamageCost", "Float32", "0", "0"},
};

// DetonateImpactCost, DetonateUserCost and DetonateAtRestCost take the place of the three fields
// that only the launched table has. The other fourteen names are common to both, in a different
// order, with FuseAdjustableCost at 12 instead of 4.
const ExpectedField kThrownCostFields[] = {
    {0, "MaxPowerCost", "Float32", "0", "0"},
    {1, "ClustersCost", "Float32", "0", "0"},
    {2, "ClusterSpreadCost", "Float32", "0", "0"},
    {3, "ClusterDetonateImpactCost", "Float32", "0", "0"},
    {4, "ClusterDetonateRest", "Float32", "0", "0"},
    {5, "ClusterLandDamageRadiusCost", "Float32", "0", "0"},
    {6, "ClusterPushCostCost", "Float32", "0", "0"},
    {7, "ClusterGribDamageCost", "Float32", "0", "0"},
    {8, "WindCost", "Float32", "0", "0"},
    {9, "DetonateImpactCost", "Float32", "0", "0"},
    {10, "DetonateUserCost", "Float32", "0", "0"},
    {11, "DetonateAtRestCost", "Float32", "0", "0"},
    {12, "FuseAdjustableCost", "Float32", "0", "0"},
    {13, "PoisonCost", "Float32", "0", "0"},
    {14, "LandDamageRadiusCost", "Float32", "0", "0"},
    {15, "PushCostCost", "Float32", "0", "0"},
    {16, "GribDamageCost", "Float32", "0", "0"},
};

// Two rows have a constructed value that differs from the schema default. The constructor makes
// six Grib names and five zeros for StoryMissionsCompleted, while the schema default of an array
// is empty. The names read "Grib 1" to "Grib 6" only while the data manager holds no "Lang.Grib"
// resource; with the word "Wurm" loaded, the same constructor gives "Wurm 1" to "Wurm 6". The
// checks on this row thus depend on a manager without that resource.
const ExpectedField kStoredTeamDataFields[] = {
    {0, "TeamName", "String", "TeamName", "TeamName"},
    {1, "Gribs", "Array:String", "[Grib 1,Grib 2,Grib 3,Grib 4,Grib 5,Grib 6]", "[]"},
    {2, "TutorialsDone", "Uint32", "0", "0"},
    {3, "NewTeam", "Uint32", "0", "0"},
    {4, "Skill", "Int32", "0", "0"},
    {5, "Grave", "Int32", "0", "0"},
    {6, "SWeapon", "Int32", "0", "0"},
    {7, "Flag", "String", "Flag.Afro", "Flag.Afro"},
    {8, "Speech", "String", "voclassi", "voclassi"},
    {9, "InGame", "Boolean", "false", "false"},
    {10, "AllTutorialsDone", "Boolean", "false", "false"},
    {11, "AllMissionsDone", "Boolean", "false", "false"},
    {12, "Player", "String", "", ""},
    {13, "SecretWeapon", "Container", "null", "null"},
    {14, "SecretWeaponCluster", "Container", "null", "null"},
    {15, "CustomWeapon", "String", "FETXT.Factory.Blaster", "FETXT.Factory.Blaster"},
    {16, "Hat", "String", "", ""},
    {17, "Gloves", "String", "", ""},
    {18, "Glasses", "String", "", ""},
    {19, "Tash", "String", "", ""},
    {20, "StoryMissionsCompleted", "Array:Uint32", "[0,0,0,0,0]", "[]"},
    {21, "StoryChapter", "Uint32", "0", "0"},
};

// A derived class lists the fields it inherits first, under the same indices, and then its own.
// Rows 0 to 21 repeat the stored-team table, and GribCount and Alliance follow at 22 and 23. A
// change to StoredTeamData must be made in both tables, and a field added there also moves these
// last two rows.
const ExpectedField kNetworkTeamDataFields[] = {
    {0, "TeamName", "String", "TeamName", "TeamName"},
    {1, "Gribs", "Array:String", "[Grib 1,Grib 2,Grib 3,Grib 4,Grib 5,Grib 6]", "[]"},
    {2, "TutorialsDone", "Uint32", "0", "0"},
    {3, "NewTeam", "Uint32", "0", "0"},
    {4, "Skill", "Int32", "0", "0"},
    {5, "Grave", "Int32", "0", "0"},
    {6, "SWeapon", "Int32", "0", "0"},
    {7, "Flag", "String", "Flag.Afro", "Flag.Afro"},
    {8, "Speech", "String", "voclassi", "voclassi"},
    {9, "InGame", "Boolean", "false", "false"},
    {10, "AllTutorialsDone", "Boolean", "false", "false"},
    {11, "AllMissionsDone", "Boolean", "false", "false"},
    {12, "Player", "String", "", ""},
    {13, "SecretWeapon", "Container", "null", "null"},
    {14, "SecretWeaponCluster", "Container", "null", "null"},
    {15, "CustomWeapon", "String", "FETXT.Factory.Blaster", "FETXT.Factory.Blaster"},
    {16, "Hat", "String", "", ""},
    {17, "Gloves", "String", "", ""},
    {18, "Glasses", "String", "", ""},
    {19, "Tash", "String", "", ""},
    {20, "StoryMissionsCompleted", "Array:Uint32", "[0,0,0,0,0]", "[]"},
    {21, "StoryChapter", "Uint32", "0", "0"},
    {22, "GribCount", "Uint32", "0", "0"},
    {23, "Alliance", "Uint32", "0", "0"},
};

// WinnerTime is unsigned and starts at 0, so unlike the -1 used in other records, its starting
// value can't be told from a stored time of 0.
const ExpectedField kHighScoreDataFields[] = {
    {0, "WinnerName", "String", "", ""},
    {1, "WinnerTime", "Uint32", "0", "0"},
};

// Two separate arrays of records share one container, teams at 0 and high scores at 1. Both are
// written as "Array:Container", so only the name and index tell them apart.
const ExpectedField kTeamDataColectiveFields[] = {
    {0, "Teams", "Array:Container", "[]", "[]"},
    {1, "HighScores", "Array:Container", "[]", "[]"},
};

// These are the values an item's settings get when a scheme makes them on first request: no ammo,
// crate value 2 and no delay. Skip-go is an exception made by the scheme after construction, with
// -1 ammo and crate value 0, so it does not show in this table.
const ExpectedField kWeaponSettingsDataFields[] = {
    {0, "Ammo", "Int32", "0", "0"},
    {1, "Crate", "Int32", "2", "2"},
    {2, "Delay", "Int32", "0", "0"},
};

// Rows 3 to 59 are the 57 item settings, one record reference for each weapon, utility or mystery.
// They are null in a new scheme because GetWeaponSettings makes each record on first request.
// SetupRecordTest.cpp walks exactly the indices 3 to 59 to count the references held, so its loop
// bounds must change along with this table when an item is added or removed. The plain options
// follow from 60 and are numbers or flags held in the scheme itself.
const ExpectedField kSchemeDataFields[] = {
    {0, "Name", "String", "", ""},
    {1, "Permanent", "Boolean", "false", "false"},
    {2, "Lock", "String", "", ""},
    {3, "Airstrike", "Container", "null", "null"},
    {4, "BananaBomb", "Container", "null", "null"},
    {5, "BaseballBat", "Container", "null", "null"},
    {6, "Bazooka", "Container", "null", "null"},
    {7, "ClusterGrenade", "Container", "null", "null"},
    {8, "DaredidoRodaze", "Container", "null", "null"},
    {9, "CrateShower", "Container", "null", "null"},
    {10, "CrateSpy", "Container", "null", "null"},
    {11, "DoubleDamage", "Container", "null", "null"},
    {12, "Dynamite", "Container", "null", "null"},
    {13, "FirePunch", "Container", "null", "null"},
    {14, "GasCanister", "Container", "null", "null"},
    {15, "Girder", "Container", "null", "null"},
    {16, "Grenade", "Container", "null", "null"},
    {17, "RidoViriVavoziv", "Container", "null", "null"},
    {18, "HomingMissile", "Container", "null", "null"},
    {19, "Jetpack", "Container", "null", "null"},
    {20, "Landmine", "Container", "null", "null"},
    {21, "NinjaRope", "Container", "null", "null"},
    {22, "OldWoman", "Container", "null", "null"},
    {23, "Parachute", "Container", "null", "null"},
    {24, "Prod", "Container", "null", "null"},
    {25, "SelectGrib", "Container", "null", "null"},
    {26, "Sheep", "Container", "null", "null"},
    {27, "Shotgun", "Container", "null", "null"},
    {28, "SkipGo", "Container", "null", "null"},
    {29, "SuperSheep", "Container", "null", "null"},
    {30, "Redbull", "Container", "null", "null"},
    {31, "Flood", "Container", "null", "null"},
    {32, "Armour", "Container", "null", "null"},
    {33, "WeaponFactoryWeapon", "Container", "null", "null"},
    {34, "AlienAbduction", "Container", "null", "null"},
    {35, "Fatkins", "Container", "null", "null"},
    {36, "Scouser", "Container", "null", "null"},
    {37, "NoMoreNails", "Container", "null", "null"},
    {38, "PoisonArrow", "Container", "null", "null"},
    {39, "SentryGun", "Container", "null", "null"},
    {40, "SniperRifle", "Container", "null", "null"},
    {41, "SuperAirstrike", "Container", "null", "null"},
    {42, "BubbleTrouble", "Container", "null", "null"},
    {43, "Starburst", "Container", "null", "null"},
    {44, "Surrender", "Container", "null", "null"},
    {45, "MineLayerMystery", "Container", "null", "null"},
    {46, "MineTripletMystery", "Container", "null", "null"},
    {47, "BarrelTripletMystery", "Container", "null", "null"},
    {48, "FloodMystery", "Container", "null", "null"},
    {49, "DisarmMystery", "Container", "null", "null"},
    {50, "TeleportMystery", "Container", "null", "null"},
    {51, "QuickWalkMystery", "Container", "null", "null"},
    {52, "LowGravityMystery", "Container", "null", "null"},
    {53, "DoubleTurnTimeMystery", "Container", "null", "null"},
    {54, "HealthMystery", "Container", "null", "null"},
    {55, "DamageMystery", "Container", "null", "null"},
    {56, "SuperHealthMystery", "Container", "null", "null"},
    {57, "SpecialWeaponMystery", "Container", "null", "null"},
    {58, "BadPoisonMystery", "Container", "null", "null"},
    {59, "GoodPoisonMystery", "Container", "null", "null"},
    {60, "ArtileryMode", "Int32", "0", "0"},
    {61, "TeleportIn", "Int32", "0", "0"},
    {62, "Wins", "Int32", "2", "2"},
    {63, "GribSelect", "Int32", "0", "0"},
    {64, "GribHealth", "Int32", "100", "100"},
    {65, "RoundTime", "Int32", "1800000", "1800000"},
    {66, "TurnTime", "Int32", "30000", "30000"},
    {67, "Objects", "Int32", "3", "3"},
    {68, "RandomCrateChancePerTurn", "Int32", "30", "30"},
    {69, "MysteryChance", "Int32", "2", "2"},
    {70, "WeaponChance", "Int32", "2", "2"},
    {71, "UtilityChance", "Int32", "2", "2"},
    {72, "HealthChance", "Int32", "2", "2"},
    {73, "HealthInCrates", "Int32", "25", "25"},
    {74, "Stockpiling", "Int32", "0", "0"},
    {75, "SuddenDeath", "Int32", "0", "0"},
    {76, "WaterSpeed", "Int32", "2", "2"},
    {77, "DisplayTime", "Int32", "1", "1"},
    {78, "LandTime", "Int32", "3000", "3000"},
    {79, "RopeTime", "Int32", "5000", "5000"},
    {80, "FallDamage", "Int32", "1", "1"},
    {81, "HotSeat", "Int32", "10000", "10000"},
    {82, "Special", "Int32", "0", "0"},
    {83, "MineFuse", "Int32", "-1", "-1"},
    {84, "HelpPanelDelay", "Int32", "3000", "3000"},
    {85, "MineFactoryOn", "Boolean", "true", "true"},
    {86, "TelepadsOn", "Boolean", "true", "true"},
    {87, "WindMaxStrength", "Int32", "10", "10"},
};

// The elements are SchemeData records. When a stored list names a record of another class, that
// element reads as null and keeps its place, so a reader of the array has to expect null entries.
const ExpectedField kSchemeColectiveFields[] = {
    {0, "Schemes", "Array:Container", "[]", "[]"},
};

// The constructor fills Queue with as many entries as Size says, twenty empty texts. Joined by
// commas, they show as nineteen commas between brackets, while the schema default is an empty
// array. If the starting size changes, both the Size row and the number of commas must follow.
const ExpectedField kStringQueueFields[] = {
    {0, "Size", "Uint32", "20", "20"}, {1, "Queue", "Array:String", "[,,,,,,,,,,,,,,,,,,,]", "[]"},
    {2, "Front", "Uint32", "0", "0"},  {3, "Back", "Uint32", "0", "0"},
    {4, "Count", "Uint32", "0", "0"},
};

// Unlike the queue, the stack starts without entries: MaxSize is 20 from the start, but the array
// itself is empty in both columns.
const ExpectedField kStringStackFields[] = {
    {0, "Stack", "Array:String", "[]", "[]"},
    {1, "MaxSize", "Uint32", "20", "20"},
};

// The three texts start empty and LanguageBank starts false, so a bank counts as a language bank
// only when its data says so.
const ExpectedField kSoundBankDataFields[] = {
    {0, "NameID", "String", "", ""},
    {1, "RealName", "String", "", ""},
    {2, "Lock", "String", "", ""},
    {3, "LanguageBank", "Boolean", "false", "false"},
};

// The list starts empty, with the same single-array shape as the scheme list and the weapon
// factory list.
const ExpectedField kSoundBankColectiveFields[] = {
    {0, "SoundBanks", "Array:Container", "[]", "[]"},
};

// LevelType is written by its enumerator name, although the field can also be set from the name
// without its leading k or from a number. ScriptName, DataBank and LandFile are the names that
// HasContainedFileNames is tested with, and their empty starting value passes that check.
// LongestWins is the only flag here, and it starts true.
const ExpectedField kLevelDetailsFields[] = {
    {0, "LevelName", "String", "", ""},
    {1, "ScriptName", "String", "", ""},
    {2, "DataBank", "String", "", ""},
    {3, "Theme", "String", "", ""},
    {4, "CustomTheme", "String", "", ""},
    {5, "LandFile", "String", "", ""},
    {6, "TimeOfDay", "String", "", ""},
    {7, "Particles", "String", "", ""},
    {8, "LevelType", "Enum", "kCampagne", "kCampagne"},
    {9, "Brief", "String", "", ""},
    {10, "Image", "String", "", ""},
    {11, "LevelNumber", "Uint32", "0", "0"},
    {12, "Lock", "String", "", ""},
    {13, "LongestWins", "Boolean", "true", "true"},
    {14, "AIPathNodeStartYOffset", "Float32", "0.0", "0.0"},
    {15, "AIPathNodeCollisionStep", "Float32", "20.0", "20.0"},
};

// One team slot's fields: name after "T<n>_", type, value (the same as constructor value and
// schema default; "%d" stands for the slot number).
struct TeamSlotField
{
    // Joined to the slot prefix to make the full field name: "Handicap" becomes "T3_Handicap" for
    // slot 3.
    const char* Name;
    // The literal is passed on as it is to every slot's row, so it needs no stored copy.
    const char* Type;
    // A template that may hold at most one "%d", because only the first one is replaced.
    const char* Value;
};

// The order of the rows is the order of the fields within a slot, since GameInitDataFields numbers
// them by position. Name is at 0, Handicap at 17 and InvertYFP at 25. A row added here also
// changes the 26 in the index formula there. The starting flag is "Flag.UK", not the "Flag.Afro"
// of a stored team, and CustomWeapon starts as null.
const TeamSlotField kTeamSlotFields[] = {
    {"Name", "String", "TeamName%d"},
    {"Player", "String", ""},
    {"NumOfGribs", "Uint32", "0"},
    {"W1_Name", "String", "T%d Grib 1"},
    {"W2_Name", "String", "T%d Grib 2"},
    {"W3_Name", "String", "T%d Grib 3"},
    {"W4_Name", "String", "T%d Grib 4"},
    {"W5_Name", "String", "T%d Grib 5"},
    {"W6_Name", "String", "T%d Grib 6"},
    {"Skill", "Int32", "0"},
    {"Grave", "Int32", "0"},
    {"SWeapon", "Int32", "0"},
    {"Flag", "String", "Flag.UK"},
    {"Speech", "String", "voclassi"},
    {"IsLocal", "Boolean", "true"},
    {"AlliedGroup", "Uint32", "0"},
    {"FirstGrib", "Int32", "-1"},
    {"Handicap", "Int32", "0"},
    {"HatAttachment", "String", ""},
    {"GlovesAttachment", "String", ""},
    {"GlassesAttachment", "String", ""},
    {"TashAttachment", "String", ""},
    {"CustomWeapon", "Container", "null"},
    {"InvertY", "Boolean", "false"},
    {"InvertX", "Boolean", "false"},
    {"InvertYFP", "Boolean", "false"},
};

// The six global fields, then 26 per slot at 6 + 26 (n - 1) + k.
std::span<const ExpectedField> GameInitDataFields()
{
    // Owns the names and values that are built at run time, because the rows hold bare character
    // pointers. A deque leaves its elements where they are when it grows at the end. A vector
    // would move the strings when it reallocates, and the pointers into short strings, which keep
    // their characters inside the object, would then dangle.
    static std::deque<std::string> texts;
    // Static so that the returned span, which only refers to these rows, stays valid after the
    // function ends.
    static std::vector<ExpectedField> fields;
    // The table is built once. A second build would assign to the vector and invalidate spans
    // already handed out, besides adding every text to the deque again.
    if (!fields.empty())
        return fields;
    // The fields that belong to the match as a whole. The team count starts at 0, and each of the
    // ally selections starts at -1.
    fields = {{0, "NumberOfTeams", "Uint32", "0", "0"}, {1, "AllyToStart", "Int32", "-1", "-1"},
              {2, "AllyTeam0", "Int32", "-1", "-1"},    {3, "AllyTeam1", "Int32", "-1", "-1"},
              {4, "AllyTeam2", "Int32", "-1", "-1"},    {5, "AllyTeam3", "Int32", "-1", "-1"}};
    // n is the number used in the field names and counts from 1, while the by-index accessors of
    // GameInitData count slots from 0: T3 is slot 2.
    for (int n = 1; n <= 4; ++n) {
        // Position within the slot, started again at 0 for each of the four slots.
        uint32_t k = 0;
        for (const TeamSlotField& f : kTeamSlotFields) {
            // Gives for example "T2_W4_Name" for n = 2 and the row "W4_Name". The reference stays
            // valid through later additions to the deque.
            const std::string& name = texts.emplace_back("T" + std::to_string(n) + "_" + f.Name);
            // A copy, so the template in kTeamSlotFields stays intact for the next slot.
            std::string value = f.Value;
            // The 2 in the replacement is the length of "%d". With n = 2, "T%d Grib 4" becomes "T2
            // Grib 4" and "TeamName%d" becomes "TeamName2"; a value without the mark, such as
            // "Flag.UK", passes through unchanged.
            if (size_t at = value.find("%d"); at != std::string::npos)
                value.replace(at, 2, std::to_string(n));
            // One stored text serves both value columns below, as no field of this record has a
            // constructed value that differs from its schema default.
            const std::string& v = texts.emplace_back(value);
            // The six match fields take 0 to 5, so T1_Name is 6. T3_Handicap, at position 17, gets
            // 6 + 52 + 17 = 75, and the last field, T4_InvertYFP, gets 6 + 78 + 25 = 109, which
            // makes 110 rows in all. k goes up after its use, so the first row of a slot has
            // position 0.
            fields.push_back({6 + 26 * uint32_t(n - 1) + k++, name.c_str(), f.Type, v.c_str(), v.c_str()});
        }
    }
    // The vector converts to a span over its rows; nothing is copied, and the rows must not be
    // changed from here on.
    return fields;
}

// Parent class of the records that derive from no other record. Only the address is taken, so it
// does not matter whether the class object has been initialised by the time this pointer is.
XContainerClass* const kRoot = &XContainer::sClass;

} // namespace

// Stands outside the unnamed namespace because the checks in RecordTableChecks.cpp have to link to
// it. A record class of this folder is covered only once it has a row here, so a new class needs
// both a field table and an entry.
std::span<const ExpectedClass> RecordClassesUnderTest()
{
    // Each entry holds the class name, its identifier text, its class object, its parent and its
    // field table. Being local and static, the array is built on the first call, so the
    // StaticClass calls and GameInitDataFields do not run during static initialisation.
    // WeaponFactoryCostContainer has an empty table because it adds no fields. Only its three
    // derived classes and NetworkTeamData have a parent other than the root, and their tables must
    // include any inherited fields.
    static const ExpectedClass classes[] = {
        {"WeaponFactoryContainer", "{204236A5-4DF4-4F60-9097-4FA887D5C74D}", WeaponFactoryContainer::StaticClass(),
         kRoot, kWeaponFactoryContainerFields},
        {"StoreWeaponFactory", "{E32F2CB5-133A-4F1C-B64A-81B897302E82}", StoreWeaponFactory::StaticClass(), kRoot,
         kStoreWeaponFactoryFields},
        {"WeaponFactoryCollective", "{29974AB2-2EF8-4E3D-B798-F58D3F3607FF}", WeaponFactoryCollective::StaticClass(),
         kRoot, kWeaponFactoryCollectiveFields},
        {"WeaponFactoryCostContainer",
         "{64AABA32-6319-409D-8D94-B2CB5B4FB2FB}",
         WeaponFactoryCostContainer::StaticClass(),
         kRoot,
         {}},
        {"WeaponFactoryAirstrikeCostContainer", "{7758F5EF-436F-4D52-B771-D40F3152D0EF}",
         WeaponFactoryAirstrikeCostContainer::StaticClass(), WeaponFactoryCostContainer::StaticClass(),
         kAirstrikeCostFields},
        {"WeaponFactoryLanchedCostContainer", "{0F4C7347-D342-4CFD-AA55-4C59182405FE}",
         WeaponFactoryLanchedCostContainer::StaticClass(), WeaponFactoryCostContainer::StaticClass(),
         kLaunchedCostFields},
        {"WeaponFactoryThrownCostContainer", "{60AB9C20-7EB7-44CE-A8E8-136B18FF1AE9}",
         WeaponFactoryThrownCostContainer::StaticClass(), WeaponFactoryCostContainer::StaticClass(), kThrownCostFields},
        {"StoredTeamData", "{786AB455-6313-4DC6-A1A3-A54B67D52CDE}", StoredTeamData::StaticClass(), kRoot,
         kStoredTeamDataFields},
        {"NetworkTeamData", "{B535576D-8436-4C16-A7A4-2EC97055A4F7}", NetworkTeamData::StaticClass(),
         StoredTeamData::StaticClass(), kNetworkTeamDataFields},
        {"GameInitData", "{B833D806-C366-4005-AE0A-95F80E7A4B4A}", GameInitData::StaticClass(), kRoot,
         GameInitDataFields()},
        {"HighScoreData", "{9058B1ED-0667-4431-BC6B-7E566C8CBCE4}", HighScoreData::StaticClass(), kRoot,
         kHighScoreDataFields},
        {"TeamDataColective", "{557C1139-EAF9-49BF-998D-05D852598655}", TeamDataColective::StaticClass(), kRoot,
         kTeamDataColectiveFields},
        {"WeaponSettingsData", "{14AC2E16-1690-4397-BA75-204DAC1C563F}", WeaponSettingsData::StaticClass(), kRoot,
         kWeaponSettingsDataFields},
        {"SchemeData", "{3969DD6B-AF1A-40BF-BF2C-21E37C4BFCFE}", SchemeData::StaticClass(), kRoot, kSchemeDataFields},
        {"SchemeColective", "{DF13401E-8FC6-4450-8C7F-55C672A72725}", SchemeColective::StaticClass(), kRoot,
         kSchemeColectiveFields},
        {"StringQueue", "{EF7622CA-AC76-47EA-A427-27A98E90AF08}", StringQueue::StaticClass(), kRoot,
         kStringQueueFields},
        {"StringStack", "{F8EE433E-4926-4451-9CE0-9495D4258DD5}", StringStack::StaticClass(), kRoot,
         kStringStackFields},
        {"SoundBankData", "{8B0C11FE-D7C9-4DB2-8B4A-1600E8FC0C3F}", SoundBankData::StaticClass(), kRoot,
         kSoundBankDataFields},
        {"SoundBankColective", "{5417323D-AC30-44F1-ACC2-B5C4606B39AD}", SoundBankColective::StaticClass(), kRoot,
         kSoundBankColectiveFields},
        {"LevelDetails", "{C4A116AE-350A-4F59-A6B5-24501BD5A38B}", LevelDetails::StaticClass(), kRoot,
         kLevelDetailsFields},
    };
    // The span refers to the static array, so callers may keep it for the rest of the program.
    return classes;
}
