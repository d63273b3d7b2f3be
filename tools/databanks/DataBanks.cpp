// databanks: writes the game's default data banks as XML archives, from the records' own
// constructor values plus the few values below that differ from them, and turns a bank into the
// object-file form the game also reads.
//
//   databanks <folder>
//   databanks --zef <in.xml> <out.zef>
//   databanks --level-bank <theme> <out.zef>
//
// The first form writes <folder>/Tweak/<bank>.xml for the game's banks,
// <folder>/Language/<bank>.xml for the English language banks and <folder>/databanks/<level>.xml
// for the level banks. The files it writes are the
// sources kept in Data/: run it again after a record class gains or loses a field, or after a
// value below changes, and review the change. The second form is a step of the build: it reads
// the XML bank through the engine, refuses it when reading reports anything (an unknown class or
// field, a missing field), and writes the same values as an object file, stamped with the XML it
// was made from when it lists them as the XML does (the game then reads it in place of that XML,
// which is far slower to read; an XML that differs from the stamp is read itself). The third is
// a step of the build too: it writes the level bank of a level described by one line (the
// self-test's levels) straight as an object file.
// Exit status 0 on success, 1 on a bad command line, 2 when a bank cannot be made, read or written.
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/frontend/ZNFE_GribDescs.h"
#include "code/brantle/data/frontend/ZNFE_LevelDetails.h"
#include "code/brantle/data/frontend/ZNFE_ListDescs.h"
#include "code/brantle/data/frontend/ZNFE_UnlockableItem.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/IntegerArray.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/match/TeamPersistDataContainer.h"
#include "code/brantle/data/player/ChatMessagesContainer.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/setup/StoreWeaponFactory.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/setup/StringQueue.h"
#include "code/brantle/data/setup/WeaponFactoryContainer.h"
#include "code/brantle/data/stats/StoredStatsCollective.h"
#include "code/brantle/data/stats/TeamAwardsContainer.h"
#include "code/brantle/data/weapons/BaseWeaponContainer.h"
#include "code/brantle/data/weapons/FlyingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/HomingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MeleeWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/MineFactoryContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/SentryGunWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/StarburstPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponDelays.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/data/world/ParticleMeshNamesContainer.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/teams/StoredTeamsCheck.h"
#include "code/brantle/land/LandThemeNames.h"
#include "code/brantle/net/records/GSRoom.h"
#include "code/brantle/net/records/NetworkGame.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/dataresources/XDataBank.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/runtime/ZefStartup.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/files/XXmlObjectIn.h"
#include "engine/runtime/files/ZefObjectFile.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/XStorage.h"
#include "engine/runtime/io/XStream.h"
#include "engine/runtime/io/ZefAtomicSave.h"
#include "engine/runtime/io/ZefChecksumTrailer.h"
#include "engine/runtime/io/ZefSourceStamp.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tools/databanks/DataBank.h"
#include "tools/databanks/InputMappingValues.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kGribSlots = 16;
constexpr int kTeamSlots = 4;
constexpr int kAlliedGroups = 4;

template <class Record> ZefPtr<Record> New()
{
    return ZefPtr<Record>(static_cast<Record*>(Record::sClass.CreateInstance()));
}

std::string Numbered(const char* form, int number)
{
    char name[64];
    std::snprintf(name, sizeof name, form, number);
    return name;
}

// ---------------------------------------------------------------------------------------------
// The match records ("Local"): every slot's record and the templates copied into them.

void FillLocal(Bank& bank)
{
    bank.Add("ActiveGribIndex", int32_t(0));
    bank.Add("CurrentTeamIndex", int32_t(0));
    // The count of moving objects and the match clocks (milliseconds; the level script sets the
    // lengths, 0 leaves a clock off).
    bank.Add("ObjectCount.Active", int32_t(0));
    for (const char* clock : {"Round", "Turn", "HotSeat", "PostActivity", "Retreat"}) {
        bank.Add(std::string(clock) + "Time", int32_t(0));
        bank.Add(std::string(clock) + "TimeRemaining", int32_t(0));
    }
    bank.AddUnsigned("ElapsedRoundTime", 0);
    bank.Add("ClockDisplayMode", int32_t(0));
    for (int i = 0; i < kGribSlots; ++i) {
        bank.AddNew<GribDataContainer>(Numbered("Grib.Data%.2d", i));
        bank.AddNew<WeaponInventory>(Numbered("Inventory.Grib%.2d", i));
        bank.AddNew<AIParametersContainer>(Numbered("AIParams.Grib%.2d", i));
    }
    for (int i = 0; i < kTeamSlots; ++i) {
        bank.AddNew<TeamDataContainer>(Numbered("Team.Data%.2d", i));
        bank.AddNew<WeaponInventory>(Numbered("Inventory.Team%.2d", i));
        bank.AddNew<TeamPersistDataContainer>(Numbered("TeamPersist.Data%.2d", i));
        bank.AddNew<WeaponDelays>(Numbered("Inventory%d.WeaponDelays", i));
    }
    for (int i = 0; i < kAlliedGroups; ++i)
        bank.AddNew<WeaponInventory>(Numbered("Inventory.Alliance%.2d", i));
    bank.AddNew<WeaponInventory>("Inventory.Grib.Default");
    bank.AddNew<WeaponInventory>("Inventory.Team.Default");
    bank.AddNew<WeaponInventory>("Inventory.Alliance.Default");
    bank.AddNew<WeaponDelays>("Inventory.WeaponDelays.Default");
    // The mine factory keeps up to eight live payloads, asks every third request, and blows up
    // like a large oil drum.
    MineFactoryContainer* factory = bank.AddNew<MineFactoryContainer>("kMineFactoryData");
    factory->m_NumMineActivation = 8;
    factory->m_NumTurnsInactive = 3;
    factory->m_MineVelocityY = -0.3f;
    factory->m_DamageMagnitude = 40.0f;
    factory->m_ImpulseMagnitude = 0.4f;
    factory->m_GribDamageRadius = 80.0f;
    factory->m_LandDamageRadius = 50.0f;
    factory->m_ImpulseRadius = 100.0f;
    // Which team gives each team slot its colour on the labels and the scanner: its own.
    IntegerArray* colours = bank.AddNew<IntegerArray>("AllianceColourMap");
    uint32_t* mapped = colours->m_Integers.Edit(4);
    for (uint32_t team = 0; team < 4; ++team)
        mapped[team] = team;
    // The Gribpot's modifiers of the match, and the front end's three reels (1: the empty reel).
    bank.AddNew<GribPotContainer>("GribPot");
    for (int reel = 1; reel <= 3; ++reel)
        bank.Add(Numbered("FE.Gribpot.Reel%d", reel), int32_t(1));
}

// ---------------------------------------------------------------------------------------------
// The computer players' five skill sets ("AITwk"). Level 1 aims worst and waits longest; every
// other value is the record's own.

void FillAiSkills(Bank& bank)
{
    struct Skill
    {
        float ShotErrorProjectile, ShotErrorDirect, ShotErrorDirectNonStrafe, DelayAtStart, PlanScoreRandomise;
    };
    const Skill kSkills[5] = {
        {0.5f, 0.25f, 0.125f, 6.0f, 0.5f},    // CPU1
        {0.35f, 0.175f, 0.09f, 5.0f, 0.4f},   // CPU2
        {0.2f, 0.1f, 0.05f, 4.0f, 0.3f},      // CPU3: the record's own aim
        {0.1f, 0.05f, 0.025f, 3.0f, 0.2f},    // CPU4
        {0.05f, 0.025f, 0.0125f, 2.0f, 0.1f}, // CPU5
    };
    for (int level = 1; level <= 5; ++level) {
        const Skill& s = kSkills[level - 1];
        AIParametersContainer* p = bank.AddNew<AIParametersContainer>(Numbered("AIParams.CPU%d", level));
        p->m_ShotErrorProjectile = s.ShotErrorProjectile;
        p->m_ShotErrorDirect = s.ShotErrorDirect;
        p->m_ShotErrorDirectNonStrafe = s.ShotErrorDirectNonStrafe;
        p->m_DelayAtStart = s.DelayAtStart;
        p->m_WeightingPlanScoreRandomise = s.PlanScoreRandomise;
    }
}

// ---------------------------------------------------------------------------------------------
// The weapons' property records ("WeapTwk"): one per enumerator name the weapon code binds, and
// the further names it refers to (bomblets, the factory's records, the bombers' payloads).

enum class Kind
{
    Base,
    Payload,
    Jumping,
    Flying,
    Starburst,
    Homing,
    Gun,
    Melee,
    SentryGun,
};

// How a payload leaves the Grib.
enum class Launch
{
    None,
    Aimed,    // aimed and powered: bazooka, grenades
    Dropped,  // put down where the Grib stands
    Targeted, // a target point is chosen first
    Bomber,   // a target point, then a bomber flies over
};

struct WeaponRow
{
    const char* Name;
    Kind Class;
    WeaponTypeEnum Type;
    Launch How;
    const char* English;
};

const WeaponRow kWeapons[] = {
    {"kWeaponBazooka", Kind::Payload, kProjectile, Launch::Aimed, "Bazooka"},
    {"kWeaponGrenade", Kind::Payload, kThrown, Launch::Aimed, "Grenade"},
    {"kWeaponClusterGrenade", Kind::Payload, kThrown, Launch::Aimed, "Cluster Grenade"},
    {"kWeaponAirstrike", Kind::Payload, kStrike, Launch::Bomber, "Airstrike"},
    {"kWeaponDynamite", Kind::Payload, kThrown, Launch::Dropped, "Dynamite"},
    {"kWeaponRidoViriVavoziv", Kind::Payload, kThrown, Launch::Aimed, "Blessed Grenade"},
    {"kWeaponBananaBomb", Kind::Payload, kThrown, Launch::Aimed, "Banana Bomb"},
    {"kWeaponLandmine", Kind::Payload, kThrown, Launch::Dropped, "Landmine"},
    {"kWeaponShotgun", Kind::Gun, kHitscan, Launch::None, "Shotgun"},
    {"kWeaponBaseballBat", Kind::Melee, kMelee, Launch::None, "Baseball Bat"},
    {"kWeaponProd", Kind::Melee, kMelee, Launch::None, "Prod"},
    {"kWeaponFirePunch", Kind::Melee, kMelee, Launch::None, "Fire Punch"},
    {"kWeaponHomingMissile", Kind::Homing, kTargetted, Launch::Targeted, "Homing Missile"},
    {"kWeaponFlood", Kind::Base, kEnvironment, Launch::None, "Flood"},
    {"kWeaponSheep", Kind::Jumping, kAnimal, Launch::Dropped, "Sheep"},
    {"kWeaponGasCanister", Kind::Payload, kThrown, Launch::Aimed, "Gas Canister"},
    {"kWeaponOldWoman", Kind::Jumping, kAnimal, Launch::Dropped, "Old Woman"},
    {"kWeaponDaredidoRodaze", Kind::Payload, kStrike, Launch::Targeted, "Daredido Rodaze"},
    {"kWeaponSuperSheep", Kind::Flying, kControlled, Launch::Dropped, "Super Sheep"},
    {"kWeaponStarburst", Kind::Starburst, kControlled, Launch::Dropped, "Starburst"},
    {"kWeaponFactoryWeapon", Kind::Payload, kProjectile, Launch::Aimed, "Custom Weapon"},
    {"kWeaponAlienAbduction", Kind::Payload, kStrike, Launch::Targeted, "Alien Abduction"},
    {"kWeaponFatkins", Kind::Payload, kStrike, Launch::Bomber, "Fatkins Strike"},
    {"kWeaponScouser", Kind::Jumping, kAnimal, Launch::Dropped, "Scouser"},
    {"kWeaponNoMoreNails", Kind::Melee, kMelee, Launch::None, "No More Nails"},
    {"kWeaponPoisonArrow", Kind::Payload, kProjectile, Launch::Aimed, "Poison Arrow"},
    {"kWeaponSentryGun", Kind::SentryGun, kThrown, Launch::None, "Sentry Gun"},
    {"kWeaponSniperRifle", Kind::Gun, kHitscan, Launch::None, "Sniper Rifle"},
    {"kWeaponSuperAirstrike", Kind::Payload, kStrike, Launch::Bomber, "Super Airstrike"},
    {"kWeaponClusterBomb", Kind::Payload, kProjectile, Launch::None, "Cluster Bomb"},
    {"kWeaponBananette", Kind::Payload, kProjectile, Launch::None, "Bananette"},
    {"kUtilityGirder", Kind::Base, kUtility, Launch::None, "Girder"},
    {"kUtilityNinjaRope", Kind::Base, kMovement, Launch::None, "Ninja Rope"},
    {"kUtilityParachute", Kind::Base, kMovement, Launch::None, "Parachute"},
    {"kUtilityJetpack", Kind::Base, kMovement, Launch::None, "Jetpack"},
    {"kUtilitySkipGo", Kind::Base, kUtility, Launch::None, "Skip Go"},
    {"kUtilitySurrender", Kind::Base, kUtility, Launch::None, "Surrender"},
    {"kUtilityChangeGrib", Kind::Base, kUtility, Launch::None, "Select Grib"},
    {"kUtilityRedbull", Kind::Base, kUtility, Launch::None, "Redbull"},
    {"kUtilityBubbleTrouble", Kind::Base, kUtility, Launch::None, "Bubble Trouble"},
    {"kUtilityDoubleDamage", Kind::Base, kUtility, Launch::None, "Double Damage"},
    {"kUtilityCrateShower", Kind::Base, kUtility, Launch::None, "Crate Shower"},
    {"kUtilityCrateSpy", Kind::Base, kUtility, Launch::None, "Crate Spy"},
    {"kUtilityArmour", Kind::Base, kUtility, Launch::None, "Armour"},
    // Names the weapon code refers to besides the inventory ids.
    {"kWeaponHomingPidgeon", Kind::Homing, kTargetted, Launch::Targeted, "Homing Pigeon"},
    {"kWeaponMadCow", Kind::Jumping, kAnimal, Launch::Dropped, "Mad Cow"},
    {"kWeaponFactoryHoming", Kind::Homing, kTargetted, Launch::Targeted, "Custom Homing Weapon"},
    {"kWeaponFactoryCluster", Kind::Payload, kProjectile, Launch::None, "Custom Cluster"},
    {"kWeaponLandmineCluster", Kind::Payload, kThrown, Launch::None, "Landmine Cluster"},
    {"kWeaponDoctorsStrike", Kind::Payload, kStrike, Launch::Bomber, "Doctor's Strike"},
    // The stock bomblet the custom weapons scale.
    {"ZND.DefaultCluster", Kind::Payload, kProjectile, Launch::None, "Default Cluster"},
};

// The texts of the mystery-crate effects, which have no property record.
const WeaponRow kMysteries[] = {
    {"kMysteryMineLayer", Kind::Base, kNoType, Launch::None, "Mine Layer"},
    {"kMysteryMineTriplet", Kind::Base, kNoType, Launch::None, "Mine Triplet"},
    {"kMysteryBarrelTriplet", Kind::Base, kNoType, Launch::None, "Barrel Triplet"},
    {"kMysteryFlood", Kind::Base, kNoType, Launch::None, "Flood"},
    {"kMysteryDisarm", Kind::Base, kNoType, Launch::None, "Disarm"},
    {"kMysteryTeleport", Kind::Base, kNoType, Launch::None, "Teleport"},
    {"kMysteryQuickWalk", Kind::Base, kNoType, Launch::None, "Quick Walk"},
    {"kMysteryLowGravity", Kind::Base, kNoType, Launch::None, "Low Gravity"},
    {"kMysteryDoubleTurnTime", Kind::Base, kNoType, Launch::None, "Double Turn Time"},
    {"kMysteryHealth", Kind::Base, kNoType, Launch::None, "Health"},
    {"kMysteryDamage", Kind::Base, kNoType, Launch::None, "Damage"},
    {"kMysterySuperHealth", Kind::Base, kNoType, Launch::None, "Super Health"},
    {"kMysterySpecialWeapon", Kind::Base, kNoType, Launch::None, "Special Weapon"},
    {"kMysteryBadPoison", Kind::Base, kNoType, Launch::None, "Bad Poison"},
    {"kMysteryGoodPoison", Kind::Base, kNoType, Launch::None, "Good Poison"},
};

BaseWeaponContainer* NewWeaponRecord(Bank& bank, const WeaponRow& row)
{
    switch (row.Class) {
    case Kind::Payload:
        return bank.AddNew<PayloadWeaponPropertiesContainer>(row.Name);
    case Kind::Jumping:
        return bank.AddNew<JumpingPayloadWeaponPropertiesContainer>(row.Name);
    case Kind::Flying:
        return bank.AddNew<FlyingPayloadWeaponPropertiesContainer>(row.Name);
    case Kind::Starburst:
        return bank.AddNew<StarburstPayloadWeaponPropertiesContainer>(row.Name);
    case Kind::Homing:
        return bank.AddNew<HomingPayloadWeaponPropertiesContainer>(row.Name);
    case Kind::Gun:
        return bank.AddNew<GunWeaponPropertiesContainer>(row.Name);
    case Kind::Melee:
        return bank.AddNew<MeleeWeaponPropertiesContainer>(row.Name);
    case Kind::SentryGun:
        return bank.AddNew<SentryGunWeaponPropertiesContainer>(row.Name);
    case Kind::Base:
        break;
    }
    return bank.AddNew<BaseWeaponContainer>(row.Name);
}

// A payload that explodes where it lands, with the launch its row names.
void SetUpPayload(PayloadWeaponPropertiesContainer* p, Launch how)
{
    p->m_IsAffectedByGravity = true;
    p->m_DetonatesOnLandImpact = true;
    p->m_DetonatesOnGribImpact = true;
    // Armed from the launch; no fuse unless the weapon gives one (a fuse of 0 would go off at once).
    p->m_StartsArmed = true;
    p->m_LifeTime = -1;
    p->m_Radius = 3.0f;
    p->m_Scale = 1.0f;
    p->m_Mass = 1.0f;
    p->m_GribDamageMagnitude = 45.0f;
    p->m_GribDamageRadius = 40.0f;
    p->m_LandDamageRadius = 30.0f;
    p->m_ImpulseMagnitude = 0.3f;
    p->m_ImpulseRadius = 55.0f;
    p->m_MaxTerminalVelocity = 2.0f;
    p->m_PostLaunchDelay = 1000;
    p->m_LaunchDelay = 200;
    switch (how) {
    case Launch::Aimed:
        p->m_IsAimedWeapon = true;
        p->m_IsPoweredWeapon = true;
        p->m_IsLaunchedFromGrib = true;
        // Along the Grib's heading, from just in front of it.
        p->m_IsDirectionalWeapon = true;
        p->m_LogicalLaunchZOffset = 12.0f;
        p->m_BasePower = 0.1f;
        p->m_MaxPower = 0.9f;
        break;
    case Launch::Dropped:
        p->m_IsLaunchedFromGrib = true;
        break;
    case Launch::Targeted:
        p->m_IsTargetingWeapon = true;
        break;
    case Launch::Bomber:
        p->m_IsTargetingWeapon = true;
        p->m_IsBomberWeapon = true;
        p->m_NumStrikeBombs = 5;
        break;
    case Launch::None:
        break;
    }
}

// A payload on a fuse: it bounces until its time is up.
void SetUpFused(PayloadWeaponPropertiesContainer* p, int32_t lifeTime)
{
    p->m_DetonatesOnLandImpact = false;
    p->m_DetonatesOnGribImpact = false;
    p->m_DetonatesOnExpiry = true;
    p->m_LifeTime = lifeTime;
    p->m_IsFuseDisplayed = true;
    p->m_ParallelMinBounceDamping = 0.4f;
    p->m_ParallelMaxBounceDamping = 0.6f;
    p->m_TangentialMinBounceDamping = 0.7f;
    p->m_TangentialMaxBounceDamping = 0.9f;
}

// A payload that bursts into bomblets of the named weapon.
void SetUpBomblets(PayloadWeaponPropertiesContainer* p, uint32_t count, const char* bomblet)
{
    p->m_NumBomblets = count;
    p->m_BombletWeaponName = bomblet;
    p->m_BombletMinSpeed = 0.15f;
    p->m_BombletMaxSpeed = 0.3f;
    p->m_BombletMaxConeAngle = 0.6f;
}

// The weapons that differ from the plain explosive payload.
void SetUpPayloadWeapon(const std::string& name, PayloadWeaponPropertiesContainer* p)
{
    if (name == "kWeaponBazooka" || name == "kWeaponHomingMissile" || name == "kWeaponPoisonArrow")
        p->m_IsAffectedByWind = true;
    if (name == "kWeaponGrenade" || name == "kWeaponClusterGrenade") {
        SetUpFused(p, 3000);
        p->m_HasAdjustableFuse = true;
        p->m_HasAdjustableBounce = true;
    }
    if (name == "kWeaponClusterGrenade")
        SetUpBomblets(p, 5, "kWeaponClusterBomb");
    if (name == "kWeaponBananaBomb") {
        SetUpFused(p, 3000);
        SetUpBomblets(p, 5, "kWeaponBananette");
    }
    if (name == "kWeaponRidoViriVavoziv" || name == "kWeaponGasCanister")
        SetUpFused(p, 3000);
    // The canister bursts with a small bang and leaves its cloud of poison gas.
    if (name == "kWeaponGasCanister")
        p->m_DetonationFx = "ZNP_Explosion_Small,ZNP_Explosion_Gas";
    // The super airstrike's helicopter is steered and drops its bombs one fire press at a time.
    if (name == "kWeaponSuperAirstrike")
        p->m_IsControlledBomber = true;
    if (name == "kWeaponDynamite") {
        SetUpFused(p, 5000);
        p->m_GribDamageMagnitude = 75.0f;
        p->m_GribDamageRadius = 60.0f;
        p->m_LandDamageRadius = 45.0f;
        p->m_ImpulseMagnitude = 0.45f;
        p->m_ImpulseRadius = 80.0f;
    }
    if (name == "kWeaponClusterBomb" || name == "kWeaponBananette" || name == "kWeaponFactoryCluster" ||
        name == "kWeaponLandmineCluster" || name == "ZND.DefaultCluster") {
        p->m_GribDamageMagnitude = 20.0f;
        p->m_GribDamageRadius = 25.0f;
        p->m_LandDamageRadius = 18.0f;
        p->m_ImpulseMagnitude = 0.15f;
        p->m_ImpulseRadius = 35.0f;
    }
    if (name == "kWeaponLandmine" || name == "kWeaponLandmineCluster") {
        p->m_DetonatesOnLandImpact = false;
        p->m_DetonatesOnGribImpact = false;
        // Armed by a Grib coming near; it then goes off after its pre-detonation time.
        p->m_StartsArmed = false;
        p->m_LifeTime = 0;
        p->m_DetonatesOnExpiry = true;
        p->m_ArmingRadius = 25.0f;
        p->m_ArmingCourtesyTime = 2000;
        p->m_PreDetonationTime = 1000;
    }
}

void FillWeapons(Bank& bank)
{
    for (const WeaponRow& row : kWeapons) {
        BaseWeaponContainer* w = NewWeaponRecord(bank, row);
        w->m_DisplayName = ("Text." + std::string(row.Name)).c_str();
        w->m_WeaponType = row.Type;
        if (row.Class != Kind::Base && row.Class != Kind::Gun && row.Class != Kind::Melee &&
            row.Class != Kind::SentryGun) {
            auto* payload = static_cast<PayloadWeaponPropertiesContainer*>(w);
            SetUpPayload(payload, row.How);
            SetUpPayloadWeapon(row.Name, payload);
        }
        bank.Note(row.Name, std::string(row.English) + ": " + TuneWeapon(row.Name, w));
    }
}

// ---------------------------------------------------------------------------------------------
// The defaults of the save game ("DefSave"): the stock schemes and weapons, and empty lists of
// the player's own.

struct SchemeRow
{
    const char* Name; // a text id: locked schemes show the text of that name
    int32_t TurnTime;
    int32_t RoundTime;
    int32_t GribHealth;
};

const SchemeRow kLockedSchemes[] = {
    {"FETXT.Scheme.QuickGame", 45000, 600000, 100},
    {"FE.Scheme.Standard", 30000, 1800000, 100},
    {"FETXT.Scheme.MultiDestruction", 30000, 1800000, 150},
};

// The starting stock of the stock schemes (-1 unlimited) and the turns before an item may be
// used; every other item starts with none and may come in crates.
struct StockRow
{
    WeaponNameEnum Id;
    int32_t Ammo;
    int32_t Delay;
};

const StockRow kStock[] = {
    {kWeaponBazooka, -1, 0},      {kWeaponGrenade, -1, 0},       {kWeaponShotgun, -1, 0},    {kWeaponFirePunch, -1, 0},
    {kWeaponProd, -1, 0},         {kWeaponClusterGrenade, 3, 0}, {kWeaponDynamite, 1, 1},    {kWeaponAirstrike, 1, 2},
    {kWeaponHomingMissile, 2, 1}, {kWeaponSheep, 1, 1},          {kWeaponBaseballBat, 1, 1}, {kWeaponLandmine, 2, 0},
    {kWeaponBananaBomb, 1, 2},    {kWeaponGasCanister, 1, 0},    {kUtilityGirder, 2, 0},     {kUtilityNinjaRope, 5, 0},
    {kUtilityParachute, 2, 0},    {kUtilityJetpack, 1, 0},       {kUtilitySurrender, -1, 0}, {kUtilityChangeGrib, 1, 0},
};

} // namespace

// Every item gets its settings record, so the stored scheme is complete.
void SetUpSchemeItems(SchemeData* scheme)
{
    for (uint32_t id = 0; id < kInventorySize; ++id)
        if (WeaponSettingsData* settings = scheme->GetWeaponSettings(id); settings != nullptr && settings->m_Crate > 0)
            settings->m_Crate = kStockCrateChance;
}

namespace {

// A stock scheme: the row's times and health, the stock weapons.
void SetUpStockScheme(SchemeData* scheme, const SchemeRow& row)
{
    scheme->m_Name = row.Name;
    scheme->m_Permanent = true;
    scheme->m_TurnTime = row.TurnTime;
    scheme->m_RoundTime = row.RoundTime;
    scheme->m_GribHealth = row.GribHealth;
    SetUpSchemeItems(scheme);
    for (const StockRow& stock : kStock) {
        WeaponSettingsData* settings = scheme->GetWeaponSettings(stock.Id);
        settings->m_Ammo = stock.Ammo;
        settings->m_Delay = stock.Delay;
    }
}

// The computer teams every barracks starts with.
struct StockTeamRow
{
    const char* Name;
    int32_t Skill; // the computer level, 1 to 5
    int32_t Grave;
    int32_t SpecialWeapon; // the choice 0 to 3
    const char* Gribs[StoredTeamData::kDefaultGribCount];
};

const StockTeamRow kStockComputerTeams[] = {
    {"Rusty Bolts", 1, 1, 0, {"Clank", "Sprocket", "Widget", "Gasket", "Rivet", "Dynamo"}},
    {"Tin Soldiers",
     3,
     2,
     2,
     {"Major Tom", "Corporal Cog", "Sergeant Spring", "Private Pulley", "Captain Crank", "General Gear"}},
    {"Terminal Velocity", 5, 3, 3, {"Overclock", "Megabyte", "Zero Cool", "Firewall", "Mainframe", "Hex"}},
};

void FillDefaultSave(Bank& bank)
{
    // The settings kept in the save game: no language chosen yet (the menu asks), the window's
    // place, stereo output, the three volumes.
    bank.AddUnsigned("SAVE.Language", 13);
    // The player's coins, earned at the end of games and spent in the shop.
    bank.AddUnsigned("ZNFE.Shop.Balance", 0);
    // The saved teams' lasting figures, added to after every round.
    bank.AddNew<StoredStatsCollective>("PersistStats");
    // The awards received (none yet) and the shop items they unlock, with the coins each pays:
    // the great totals pay most.
    bank.AddNew<TeamAwardsContainer>("Awards");
    static constexpr uint32_t kAwardCoins[] = {100, 50, 40, 40, 40, 50, 25, 30, 30, 30, 25, 30, 30, 30, 30};
    for (uint32_t n = 0; n < sizeof kAwardCoins / sizeof kAwardCoins[0]; ++n) {
        ZNFE_UnlockableItem* item = bank.AddNew<ZNFE_UnlockableItem>("Lock.Award." + std::to_string(n));
        item->m_Value = kAwardCoins[n];
    }
    // The weapons the scheme pages keep locked until the shop sells them, with their prices.
    static constexpr std::pair<const char*, uint32_t> kShopWeapons[] = {{"SniperRifle", 150},
                                                                        {"RidoViriVavoziv", 120},
                                                                        {"InflatableScouser", 100},
                                                                        {"BubbleTrouble", 80},
                                                                        {"IcarusPotion", 60}};
    static constexpr const char* kShopWeaponTexts[] = {"FETXT.SniperRifle", "FETXT.RidoViriVavoziv",
                                                       "FETXT.InflatableScouser", "FETXT.BubbleTrubble",
                                                       "FETXT.IcarusPotion"};
    for (size_t n = 0; n < sizeof kShopWeapons / sizeof kShopWeapons[0]; ++n) {
        ZNFE_UnlockableItem* item =
            bank.AddNew<ZNFE_UnlockableItem>(std::string("Lock.Weapon.") + kShopWeapons[n].first);
        item->m_Type = kURT_Weapon;
        item->m_State = kUS_Purchasable;
        item->m_DescriptionName = XString(kShopWeaponTexts[n]);
        item->m_Value = kShopWeapons[n].second;
    }
    FillMissionTrophies(bank);
    bank.Add("SAVE.ScreenX", int32_t(0));
    bank.Add("SAVE.ScreenY", int32_t(550));
    bank.AddUnsigned("SAVE.SoundMode", 0);
    // The window size and full screen chosen in the menu; 0 x 0 while none is (Default.cfg's then).
    bank.AddUnsigned("SAVE.ScreenW", 0);
    bank.AddUnsigned("SAVE.ScreenH", 0);
    bank.AddUnsigned("SAVE.FullScreen", 0);
    bank.Add("Audio.Vol.Sfx", 0.8f);
    bank.Add("Audio.Vol.Ambient", 0.8f);
    bank.Add("Audio.Vol.Music", 0.8f);
    bank.Add("Audio.Vol.Speech", 0.8f);
    SchemeColective* locked = bank.AddNew<SchemeColective>("DATA.LockedSchemes");
    for (const SchemeRow& row : kLockedSchemes) {
        ZefPtr<SchemeData> scheme = New<SchemeData>();
        SetUpStockScheme(scheme.Get(), row);
        // Cannot fail below an array's limit.
        (void)locked->m_Schemes.Append(scheme.Get());
    }
    bank.AddNew<SchemeColective>("DATA.Schemes");

    WeaponFactoryCollective* lockedWeapons = bank.AddNew<WeaponFactoryCollective>("DATA.LockedWeapons");
    ZefPtr<StoreWeaponFactory> blaster = New<StoreWeaponFactory>();
    blaster->m_StockWeapon = true;
    ZefPtr<WeaponFactoryContainer> weapon = New<WeaponFactoryContainer>();
    weapon->m_Name = "FETXT.Factory.Blaster";
    blaster->m_Weapon.Set(weapon.Get());
    blaster->m_Cluster.Set(New<WeaponFactoryContainer>().Get());
    (void)lockedWeapons->m_Weapons.Append(blaster.Get());
    // The chatter bomb: chattering teeth dropped at the Grib's feet on a long fuse. Its name is a
    // text id (the menus and the match show the text), and the factory starts every new dropped
    // weapon from it.
    ZefPtr<StoreWeaponFactory> chatter = New<StoreWeaponFactory>();
    chatter->m_StockWeapon = true;
    ZefPtr<WeaponFactoryContainer> teeth = New<WeaponFactoryContainer>();
    teeth->m_Name = "FETXT.ChatterBomb";
    teeth->m_ProjectileLaunchType = kWL_Dropped;
    teeth->m_PayloadResourceId = kWP_Teeth;
    teeth->m_ProjectilePowersUp = false;
    teeth->m_ProjectileMaxPower = 0.01f;
    teeth->m_Detonate = kWD_Fused;
    teeth->m_FuseTime = 5000;
    teeth->m_ArielFX = "ZNP_FuseLarge";
    teeth->m_DetonationFX = "ZNP_ExplosionX_Med";
    ZefPtr<WeaponFactoryContainer> teethCluster = New<WeaponFactoryContainer>();
    teethCluster->m_Type = kWT_Cluster;
    teethCluster->m_ProjectileLaunchType = kWL_Dropped;
    teethCluster->m_PayloadResourceId = kWP_Teeth;
    teethCluster->m_ProjectilePowersUp = false;
    teethCluster->m_ProjectileMaxPower = 0.0f;
    teethCluster->m_Detonate = kWD_Impact;
    teethCluster->m_RetreatTime = 0;
    teethCluster->m_DetonationFX = "ZNP_ExploCluster";
    chatter->m_Weapon.Set(teeth.Get());
    chatter->m_Cluster.Set(teethCluster.Get());
    (void)lockedWeapons->m_Weapons.Append(chatter.Get());
    bank.AddNew<WeaponFactoryCollective>("DATA.Weapons");
    // The stored teams: the stock computer teams, one for each of three levels, so that a new
    // player meets the computer in a first game without building a team; and the challenges'
    // records, one for each challenge number the mission service keeps: none held yet, so any
    // finishing time beats it.
    TeamDataColective* barracks = bank.AddNew<TeamDataColective>("DATA.TeamBarracks");
    for (const StockTeamRow& row : kStockComputerTeams) {
        ZefPtr<StoredTeamData> team = New<StoredTeamData>();
        team->m_TeamName = row.Name;
        team->m_Skill = row.Skill;
        team->m_Grave = row.Grave;
        team->m_SWeapon = row.SpecialWeapon;
        // A computer team flies the machines' flag (as a created one does) and speaks the
        // classic bank.
        team->m_Flag = "Flag.Terminator";
        XString* names = team->EditGribNames(StoredTeamData::kDefaultGribCount, 0, nullptr);
        for (uint32_t n = 0; names != nullptr && n < StoredTeamData::kDefaultGribCount; ++n)
            names[n] = row.Gribs[n];
        MakeDefaultSecretWeapon(team.Get());
        (void)barracks->m_Teams.Append(team.Get()); // as above
    }
    for (uint32_t n = 0; n < MissionService::kChallengeSlots; ++n) {
        ZefPtr<HighScoreData> record = New<HighScoreData>();
        record->m_WinnerName = "Nobody";
        record->m_WinnerTime = MissionService::kNoRecordTime;
        (void)barracks->m_HighScores.Append(record.Get());
    }
    // The pad's rumble is on until the player turns it off; the player's key and pad bindings are
    // the default controls.
    bank.AddUnsigned("SAVE.Rumble", 1);
    // The camera's inversions, which the controller set-up writes when the player accepts.
    for (const char* name : {"Camera.InvertX", "Camera.InvertY", "Camera.InvertYFP"})
        bank.Add(name, int32_t(0));
    FillPlayerInputMapping(bank.AddNew<InputMappingDetails>("InputMapping"));
}

// A front-end list of empty text cells, rows by columns, which the game fills.
void AddTextList(Bank& bank, const std::string& name, uint32_t rows, uint32_t columns)
{
    ZNFE_ListBoxContents* list = bank.AddNew<ZNFE_ListBoxContents>(name);
    for (uint32_t r = 0; r < rows; ++r) {
        ZefPtr<ZNFE_ListBoxRows> row(static_cast<ZNFE_ListBoxRows*>(ZNFE_ListBoxRows::sClass.CreateInstance()));
        for (uint32_t c = 0; c < columns; ++c) {
            ZefPtr<ZNFE_StringColumns> cell(
                static_cast<ZNFE_StringColumns*>(ZNFE_StringColumns::sClass.CreateInstance()));
            (void)row->m_Columns.Append(cell.Get()); // a fresh row always takes a cell
        }
        (void)list->m_Rows.Append(row.Get()); // a fresh list always takes a row
    }
}

// The front end's set-up pages and messages: nothing chosen yet, no levels last played (a set-up
// then keeps the level already set) and the quick start's team names.
void FillFrontEndSetUp(Bank& bank)
{
    for (const char* name : {"FE.AlliedNumber",
                             "FE.BriefText",
                             "FE.ErrorMessage",
                             "FE.GribsInTeam",
                             "FE.LastSchemeUserSelected",
                             "FE.LevelToUse",
                             "BACKUP.FE.LevelToUse",
                             "FE.ToolTip",
                             "ZND.MissionBriefing",
                             "ZND.MissionImage",
                             "ZND.MissionTitle",
                             "ZND.MultiGameName",
                             "ZNFE.EasterEgg.Coins",
                             "ZNFE.EasterEgg.Name",
                             "ZNFE.Gribpot.Name1",
                             "ZNFE.Gribpot.Name2",
                             "ZNFE.Gribpot.Name3",
                             "ZNFE.Gribpot.Title",
                             "ZNFE.Gribpot.Info",
                             "ZNFE.MissionBriefing",
                             "ZNFE.MissionCompletedImage",
                             "ZNFE.MissionImage",
                             "ZNFE.MissionTitle",
                             "ZNFE.MissionBonusTime",
                             "ZNNET.Display.SubGameType",
                             "GS.Default.MaxPlayers",
                             "FE.Land.Time",
                             "BACKUP.FE.Land.Time",
                             "FE.ToolTip1"})
        bank.Add(name, "");
    // What the front-end Grib wears, by name, for the menus' texts.
    for (const char* name : {"ZNFE.HatName", "ZNFE.GlassesName", "ZNFE.GlovesName", "ZNFE.TashName"})
        bank.Add(name, "");
    // The trophy room's award under the focus: its name and its summary (a won award).
    for (const char* name : {"ZNFE.TrophyName", "ZNFE.TrophyStats"})
        bank.Add(name, "");
    // What the team pages' tables publish: the mesh of the chosen grave, the round's title over the
    // pre-round list, the flag row under the focus, the chosen special weapon's name, and whether
    // the hat leaves room for glasses and a moustache (no hat: both).
    for (const char* name : {"ZND.CurrentMesh", "ZNFE.PreRoundTitle", "ZND.CurrentFlag", "ZND.CurrentSWeaponName"})
        bank.Add(name, "");
    // The rounds won before a round; a network lobby fills it whenever a player comes or goes.
    bank.AddNew<ZNFE_ListBoxContents>("ZNFE.PreRoundList");
    for (const char* name : {"ZND.EyesOk", "ZND.TashOk"})
        bank.Add(name, int32_t(1));
    // The accessory editor's state: what is edited, the preview Grib's three slots, the nine edit
    // values and their restore points, and its two lists.
    for (const char* name : {"ZND.TempAttach", "ZND.TempAttachName", "ZND.TempHat", "ZND.TempGlasses", "ZND.TempTash"})
        bank.Add(name, "");
    for (const char* name : {"ZND.TempOffsetNo", "ZND.TempEnableXYZ", "ZND.TempLoadEnable"})
        bank.Add(name, int32_t(0));
    for (const char* part : {"Position", "Scale", "Orien"})
        for (const char* axis : {"X", "Y", "Z"}) {
            const std::string name = std::string("ZND.Temp") + part + "." + axis;
            bank.Add(name, 0.0f);
            bank.Add(name + "B", 0.0f);
        }
    bank.AddNew<ZNFE_ListBoxContents>("ZNFED.AttachList");
    bank.AddNew<ZNFE_ListBoxContents>("ZNFED.NoOfOffsets");
    bank.Add("Lang.QuickHuman", "Player");
    bank.Add("Lang.QuickCPU", "Computer");
    for (const char* name :
         {"FE.Land.Ind", "BACKUP.FE.Land.Ind", "FE.Land.RealSeed", "BACKUP.FE.Land.RealSeed", "FE.TrianglePressed",
          "ZND.LastSeed", "ZND.Next", "ZND.Previous", "ZNNET.IsDestruction", "GS.Client", "GS.Login.SchemeLocked"})
        bank.Add(name, int32_t(0));
    bank.Add("Game.MaxPlayers", int32_t(4));
    bank.Add("Quick.TurnTime", int32_t(45000));
    bank.Add("Quick.RoundTime", int32_t(1200000));
    bank.Add("FE.AnimSpeed", 1.1f);
    // The mouse pointer's size in the front end's screen units (a 640 x 480 box).
    bank.Add("FE.MouseSize", 16.0f);
    // The text size of the menus' boxes whose descriptor gives none.
    bank.Add("FE.TextBoxTextSize", 20.0f);
    // Half the text cursor's flash period, in milliseconds (0: a steady cursor).
    bank.Add("FE.TextCursor.Flash", int32_t(400));
}

// The flow's and the front end's state between phases: no menu, no pop-up, nothing busy; the
// title screen waits 30 s and the main menu a minute before the attract mode; the level and its
// theme's resources are named when a game is set up.
void FillFrontEndState(Bank& bank)
{
    for (const char* name : {"FE.Mode", "FE.ModalValue", "FE.Busy", "FE.PopUpLayer", "FE.ShowMenuBackdrop",
                             "FE.Land.Weather", "MCa.LastGameTime", "Water.SwapBlends"})
        bank.Add(name, int32_t(0));
    bank.Add("FE.UseMouse", int32_t(1));
    // The front end's mesh lights: from the upper left into the screen, a soft grey fill.
    bank.Add("ZNFE.LightDirection", XVector3{0.4f, -0.5f, -1.0f});
    // Where the item in focus stands on the screen (the menus write it).
    bank.Add("ZNFE.InterestPosition", XVector3{0.0f, 0.0f, 0.0f});
    bank.Add("ZNFE.AmbientColour", XVector3{0.35f, 0.35f, 0.35f});
    bank.Add("ZNFE.DiffuseColour", XVector3{0.85f, 0.85f, 0.85f});
    bank.Add("FCS.TitleScreenTimeout", int32_t(30000));
    bank.Add("FCS.MainMenuTimeout", int32_t(60000));
    FillFrontEndSetUp(bank);
    FillSetupDataValues(bank);
    FillPlayerInputMapping(bank.AddNew<InputMappingDetails>("DefInputMapping"));
    for (const char* name : {"FE.CurrentMenu", "ZND.StoryMovie", "ZNNET.ScopeBadge", "GameOver.AwardMovie"})
        bank.Add(name, "");
    // The main menu's button that led away from it, focused again when the menu comes back.
    bank.Add("ZNFE.MainMenu.Focus", "QuickMatch");
    // The sound and video page's button in focus when the page is built (again after a display change).
    bank.Add("ZNFE.SoundAndVideo.Focus", "Sfx");
    bank.Add("Particle.Rain.Prob", 0.0f);
    bank.Add("Particle.Snow.Prob", 0.0f);
    // The meshes an emitter with no sprites or meshes of its own draws from: none, so such an
    // emitter stays undrawn (a theme's bank may name some).
    bank.AddNew<ParticleMeshNamesContainer>("Particle.MeshNames");
    // The random level choice plays the first level with the standard script. It and the command
    // line's level below are of the random type, which no landscape list shows.
    ZNFE_LevelDetails* random = bank.AddNew<ZNFE_LevelDetails>("ZNFE.L.RANDOM");
    random->m_Level_ScriptName = "stdvs";
    random->m_Level_FileName = "Greenhill";
    random->m_Level_Type = kLT_Random;
    // The level a command line's level, theme, script or data bank switch plays (the set-up sends
    // "FE.SetLevel" "Test"): no land file of its own, so a theme alone ("/THEME") plays a random
    // land of that theme with the standard script; "/LEVEL" names the land file itself.
    ZNFE_LevelDetails* test = bank.AddNew<ZNFE_LevelDetails>("Test");
    test->m_Level_ScriptName = "stdvs";
    test->m_Level_Type = kLT_Random;
    // The prebuilt landscape of the local games' choice and the quick start's pick: the green hill
    // with the standard script.
    ZNFE_LevelDetails* greenhill = bank.AddNew<ZNFE_LevelDetails>("Multi.Greenhill");
    greenhill->m_Level_ScriptName = "stdvs";
    greenhill->m_Level_FileName = "Greenhill";
    greenhill->m_Level_Type = kLT_Multiplayer;
    greenhill->m_Frontend_Name = XString("FETXT.Level.Greenhill");
    bank.Note("Multi.Greenhill", "a prebuilt landscape: green fields round a hill");
    // The level a new lobby offers: two quays across a river harbour, with the standard script.
    ZNFE_LevelDetails* harbour = bank.AddNew<ZNFE_LevelDetails>("Multi.RiverBoatHarbour");
    harbour->m_Level_ScriptName = "stdvs";
    harbour->m_Level_FileName = "RiverBoatHarbour";
    harbour->m_Level_Type = kLT_Multiplayer;
    harbour->m_Frontend_Name = XString("FETXT.Level.RiverBoatHarbour");
    bank.Note("Multi.RiverBoatHarbour", "a prebuilt landscape: two quays across a river harbour");
    FillMissionLevels(bank);
    // The destruction game's level until one is played: its own land, whose teams' keeps its
    // script counts.
    ZNFE_LevelDetails* destruction = bank.AddNew<ZNFE_LevelDetails>("Dest.Strongholds");
    destruction->m_Level_ScriptName = "destruct";
    destruction->m_Level_FileName = "Strongholds";
    destruction->m_Level_Type = kLT_MultiplayerDestruction;
    destruction->m_Frontend_Name = XString("FETXT.Level.Strongholds");
    bank.Note("Dest.Strongholds", "the destruction game's level: four bases, each with its team's keep");
    // The statue-defence game's level: a castle-look theme with a picture in place of a generated
    // preview, which makes the match assemble a hub with one island per allied group (each its
    // group's coded land), played with the standard script.
    ZNFE_LevelDetails* statue = bank.AddNew<ZNFE_LevelDetails>("Stat.CastleIsles");
    statue->m_Level_ScriptName = "stdvs";
    statue->m_Level_FileName = "RandomCamelot";
    statue->m_Level_Type = kLT_MultiplayerDefend;
    statue->m_Theme_Type = kTT_Camelot;
    statue->m_Preview_Type = kPT_ImagePreview;
    statue->m_Frontend_Name = XString("FETXT.Level.CastleIsles");
    bank.Note("Stat.CastleIsles", "the statue-defence level: a hub with an island for each allied group");
    // The demonstration games the main menu plays when left alone, one level after the other: a
    // random land of each theme with the standard script until the levels have lands of their own.
    const struct
    {
        const char* Name;
        ZNFE_LevelThemeTypeEnum Theme;
        const char* Bank;
        const char* Title;
    } attractLevels[] = {
        {"Multi.MineAllMine", kTT_Wildwest, "RandomWildwest", "FETXT.Level.MineAllMine"},
        {"Multi.NiceToSiege", kTT_Camelot, "RandomCamelot", "FETXT.Level.NiceToSiege"},
        {"Multi.DestructAndServe", kTT_Building, "RandomBuilding", "FETXT.Level.DestructAndServe"},
        {"Multi.ValleyOfDinoGribs", kTT_Prehistoric, "RandomPrehistoric", "FETXT.Level.ValleyOfDinoGribs"},
        {"Multi.CarpetCapers", kTT_Ababian, "RandomArabian", "FETXT.Level.CarpetCapers"}};
    for (const auto& row : attractLevels) {
        ZNFE_LevelDetails* level = bank.AddNew<ZNFE_LevelDetails>(row.Name);
        level->m_Frontend_Name = XString(row.Title);
        level->m_Level_ScriptName = "stdvs";
        level->m_Level_FileName = row.Bank;
        level->m_Theme_Type = row.Theme;
        bank.Note(row.Name, "a demonstration game's level: a random land of its theme");
    }
}

// Network play before a lobby fills it in: no nick, the root room, not hosting, the game's own
// port and four players; the lobby's players and known games are empty lists.
void FillNetworkPlay(Bank& bank)
{
    for (const char* name :
         {"GS.Login.Nick", "GS.CurrentRoomName", "Game.hostname", "ZNNET.Value.Scheme", "ZNNET.Value.Password"})
        bank.Add(name, "");
    // The internet lobby's message of the day, as the maker's web server sent it.
    bank.Add("ZNNET.Display.Motd", "");
    // The password as the lobby shows it: the front end's "No" while there is none.
    bank.Add("ZNNET.Display.Password", "No");
    // The highlighted LAN game's title and size, as its preview shows them; the browser fills them.
    for (const char* name : {"ZNNET.Display.GameName", "ZNNET.Display.MaxPlayers"})
        bank.Add(name, "");
    // Set when this player quit a network game, so its abort shows no reason.
    for (const char* name : {"ZNNET.QuitInvolkedLocally", "GS.Ready", "Game.HostIsLocal"})
        bank.Add(name, int32_t(0));
    // Set once the LAN screen has previewed a game: its join button opens.
    bank.Add("ZNNET.JoinGameEnabled", int32_t(0));
    // The online plug-in's message box (its title, the signed-in user, its question) and the set-up of
    // a hosted online game and of a match search, which its scheme check keeps in step with the game type.
    for (const char* name : {"ZNNETP.MessageTitleText", "ZNNETP.MessageOwnerText", "ZNNETP.MessagePromptText"})
        bank.Add(name, "");
    for (const char* name : {"Host.GameType", "Host.Scheme", "Host.SchemeEnabled", "Opti.GameType", "Opti.Scheme",
                             "Opti.SchemeEnabled", "Opti.LandscapeEnabled"})
        bank.Add(name, int32_t(0));
    // Set by the host's browser while the lobby may start: everyone ready, teams on more than one side.
    bank.Add("GS.StartEnabled", int32_t(0));
    bank.AddUnsigned("Game.NumPlayers", 0);
    bank.AddUnsigned("ZNNET.Value.MaxPlayers", 4);
    bank.AddUnsigned("Net.ServerPort", 25900);
    bank.AddNew<PlayerList>("GS.PlayerList");
    // The chat: its entry line, the lobby's out-box, the player picked in the console, the
    // tool-tip a new line borrows, whether the console is open, and the history.
    for (const char* name : {"ZNNET.Chat.Out", "GS.OutBox", "GS.SelectedPlayer", "FE.ToolTip.Backup"})
        bank.Add(name, "");
    // The lobby's rows as shown: each player's nick and the team they bring, and the nick of the
    // player whose team row was picked last.
    for (uint32_t player = 1; player <= 4; ++player)
        for (const char* field : {"Nick", "Team"})
            bank.Add("ZNNET.Display.Player" + std::to_string(player) + "." + field, "");
    bank.Add("ZNNET.SelectedPlayerNick", "");
    // How many games the games list shows, as its label says it.
    bank.Add("ZND.NET.GamesTotal", "");
    bank.Add("Chat.Open", int32_t(0));
    bank.AddNew<ChatMessagesContainer>("Chat.Messages");
    bank.AddNew<GSNetworkGameList>("GS.GameList");
    bank.Note("GS.RoomList", "the internet lobby's group rooms");
    bank.AddNew<GSRoomList>("GS.RoomList");
}

// The match's records that the front end prepares before a game, and the values a match
// writes, as they stand before it starts: the standard stock scheme until a menu chooses one.
void FillLocalMatch(Bank& bank)
{
    FillLocal(bank);
    FillMatchState(bank);
    // The user errors queued for the front end, and its switch to show them with the next menu,
    // outlive the phase changes that reload the tweak bank: a network match that ends early
    // tells its reason in the menus after it.
    bank.AddNew<StringQueue>("FE.UserErrors");
    bank.Add("FE.ShowQueuedErrors", int32_t(0));
    // The level chosen for the next game, and the last one of each kind of game, outlive them too:
    // the next round of a match plays the level of the round before, a menu offers the level last
    // played, and a network lobby's guests keep the level, theme, time of day and land seed its
    // host published for the lobby's next match.
    for (const char* name :
         {"ZND.Level.Current", "ZND.Level.Theme", "ZND.Level.TimeOfDay", "ZND.Level.Script", "ZND.Level.LastPlayed",
          "ZND.Level.LastPlayed.Fort", "ZND.Level.LastPlayed.Surv", "ZND.Level.LastTheme.Fort",
          "ZND.Level.LastTheme.Dest", "ZND.Level.LastTheme.Stat", "ZND.Level.LastTimeOfDay", "ZND.Level.PrettyName"})
        bank.Add(name, "");
    bank.Add("ZND.Level.LastPlayed.Dest", "Dest.Strongholds");
    bank.Add("ZND.Level.LastPlayed.Stat", "Stat.CastleIsles");
    bank.Add("ZND.Level.Seed", int32_t(0));
    // What the end of a game leaves for the menus after it (the phase change to them reloads the
    // tweak bank): the awards it earned and the one being shown, the round's summary (the
    // accolades in rows 2-5) and the match's (one list per team).
    bank.AddNew<ZNFE_ListBoxContents>("ZNFE.List.AwardNames");
    bank.AddNew<ZNFE_ListBoxContents>("ZNFE.List.AwardSummaries");
    for (const char* name : {"ZNFE.Award.Name", "ZNFE.Award.Summary", "ZNFE.Award.Coins"})
        bank.Add(name, "");
    for (int n = 0; n < 15; ++n)
        bank.Add("Award.Summary." + std::to_string(n), "");
    AddTextList(bank, "ZNFE.WinRoundList", 6, 3);
    for (int team = 1; team <= 4; ++team)
        AddTextList(bank, "ZNFE.MatchStatsList.Team" + std::to_string(team), 6, 4);
    SetUpStockScheme(bank.AddNew<SchemeData>("GM.SchemeData"), kLockedSchemes[1]);
    // The lobby of a network game outlives its matches in the same way: its players, games,
    // scope, host and player count stay as the lobby left them, and the network's presence as
    // the application last found it.
    bank.AddUnsigned("Net.NetworkAvailable", 0);
    FillNetworkPlay(bank);
    bank.Add("Game.Scope", int32_t(0));
}

// The tunables of a match, and the values of the application that no other bank holds: the
// screen camera's adjustment, the voices switch and the level a switch names.
void FillTweak(Bank& bank)
{
    FillMatchTweaks(bank);
    bank.Add("ZNTEMP.CameraAdjust", 1.0f);
    bank.AddUnsigned("Opt.VoicesOn", 1);
    bank.Add("Game.DefaultLevel", "");
    FillFrontEndState(bank);
    FillTeamFlags(bank);
}

// ---------------------------------------------------------------------------------------------
// English texts: the game's in "English", the front end's in "EngFE" (each name in one bank
// only, so clearing one bank never takes texts of the other).

struct TextRow
{
    const char* Name;
    const char* Text;
};

// The tips the loading screen shows before a game, "FETXT.Tip1" to "FETXT.Tip44".
const char* const kTips[] = {
    "Wind pushes light weapons further than heavy ones: watch the wind before you fire.",
    "A charged shot flies further. Hold fire longer, let go sooner.",
    "High ground is safe ground until someone digs it out from under you.",
    "Water is deadly. A Grib that falls in is out of the round.",
    "Crates fall between turns. Weapons, tools and health wait inside.",
    "A health crate heals the Grib that opens it.",
    "Oil drums burn when hit. Keep your team away from them.",
    "Grenades bounce. Set the fuse so they go off where you want.",
    "The ninja rope swings you across gaps a jump cannot clear.",
    "A parachute turns a deadly fall into a gentle landing.",
    "The jetpack burns fuel fast. Plan the flight before you take off.",
    "Girders make bridges, shelters and walls. Build before you need them.",
    "Every weapon has its own retreat time. Use it to get to cover.",
    "Surrender ends your team's round at once. Only when all hope is gone!",
    "Skip go passes the turn when waiting is the best move.",
    "Double damage lasts one turn. Make that turn count.",
    "Allied teams share a side. Friendly fire still hurts.",
    "Mines wake when a Grib walks close. Some are duds; most are not.",
    "Sudden death lowers the health of every Grib. Finish the fight.",
    "The turn clock stops while you charge a shot.",
    "Aim with care: the first-person view shows the line of fire.",
    "Homing weapons need a target. Pick one before you fire.",
    "Airstrikes come from the sky. Choose their direction with the wind.",
    "Land breaks under explosions. Tunnels are shelter and traps alike.",
    "A crater full of Gribs is a gift to the next player.",
    "Knock enemies into the water instead of wearing them down.",
    "Gribs take fall damage. Long drops hurt.",
    "Grave stones mark the fallen. They can be blown about too.",
    "The blimp view shows the whole landscape. Look before you leap.",
    "Make your own weapons in the weapon factory.",
    "Schemes change the rules: turn time, crates, weapons and health.",
    "Teams keep their names, hats and speech between games.",
    "Story missions unlock new levels, weapons and schemes.",
    "Challenges test one skill at a time. Beat your own best.",
    "Tutorials teach the controls one weapon at a time.",
    "The slot machine mixes the rules of a match. Spin if you dare.",
    "A shotgun fires twice. Use both shots.",
    "Close enemies fear the fire punch and the baseball bat.",
    "Sheep run until you tell them otherwise. Keep your finger on fire.",
    "Mystery crates can help or hurt. Open them from a safe place.",
    "Telepads move a Grib across the level in a moment.",
    "Bubbles lift Gribs from the water if they are quick.",
    "Every round won brings the team closer to the match.",
    "When in doubt, blow something up.",
};
static_assert(sizeof kTips / sizeof kTips[0] == kFrontEndTipCount);

// The Gribpot's modes as the slot machine names and explains them ("FETXT.GPotName.*" and
// "FETXT.GPotHelp.*").
struct GribpotTextRow
{
    const char* Key;
    const char* Name;
    const char* Help;
};
const GribpotTextRow kGribpotTexts[] = {
    {"Empty", "Nothing", "No change to the rules."},
    {"SuperExplos", "Super explosives", "Explosive weapons do more damage over a wider area."},
    {"SuperCluster", "Super clusters", "Cluster weapons split into more, stronger bomblets."},
    {"SuperAnimals", "Super animals", "Animal weapons hit harder."},
    {"SuperFirearms", "Super firearms", "Guns do more damage."},
    {"SuperMelee", "Super hand", "Close combat hits much harder."},
    {"GribsDrown", "Gribs only drown", "Gribs lose no energy; only water kills them."},
    {"Goliath", "David and Goliath", "One Grib of each team takes the energy of the others."},
    {"MaxFall", "Falling hurts more", "Falls do much more damage."},
    {"DoubleDamage", "Double damage", "Every weapon does twice the damage."},
    {"CrateShower", "Lots of crates", "Many more crates fall."},
    {"Specialist", "Specialist Gribs", "Each Grib of a team carries its own weapons."},
    {"NoCowards", "No retreat time", "The turn ends as soon as a weapon is used."},
    {"Max Health", "Double health crates", "Health crates give twice the energy."},
    {"WindAll", "Wind affects more", "The wind pushes more weapons."},
    {"Energy", "Energy or enemy", "Damage dealt is taken from the enemy and given to you."},
    {"CrateDrops", "Crates only", "Weapons come only from crates."},
    {"Sticky", "Sticky mode", "Gribs and weapons stick where they land."},
    {"Slippy", "Slippy mode", "The land is slippery."},
    {"Lowgravity", "Permanent low gravity", "Low gravity all match long."},
    {"NoJumping", "Disable flips", "Gribs cannot flip."},
    {"TugOGribs", "Roping artillery Gribs", "Gribs may use the rope after firing."},
    {"WindGuns", "Wind affects guns", "Bullets drift with the wind."},
    {"QuickWalk", "Permanent quick walk", "Gribs always walk fast."},
    {"BlimpView", "Disable blimp", "No blimp view."},
    {"MineRespawn", "Mine every turn", "A new mine appears every turn."},
    {"MUltiGirder", "Girders don't end turn", "Placing a girder does not end the turn."},
    {"DimMak", "Death touch", "A touch is deadly."},
    {"NoBombing", "No parachute drops", "Nothing drops by parachute."},
    {"Vampire", "Vampire mode", "Damage dealt heals the attacker."},
    {"VitalGrib", "Vital Grib", "Lose one chosen Grib and the team is out."},
    {"SecretWeap", "Secret super weapons", "The super weapons are hidden in crates."},
    {"DonorCard", "Donor card", "A fallen Grib leaves its weapons behind."},
    {"GirdersOnly", "Girders only", "Only girders can be used."},
    {"WindGribs", "Wind affects Gribs", "The wind pushes the Gribs."},
    {"JumpingOnly", "Gribs jump only", "Gribs move by jumping only."},
    {"OneShot", "One shot one kill", "Every hit kills."},
};

const TextRow kFrontEndTexts[] = {
    {"FETXT.Scheme.QuickGame", "Quick Game"},
    {"FETXT.No", "No"},
    {"FETXT.Scheme.Standard", "Standard"},
    {"FETXT.Scheme.MultiDestruction", "Destruction"},
    {"FETXT.CreateScheme", "Create a new scheme"},
    {"FETXT.CustomWeaponBase", "Weapon"},
    {"FETXT.Factory.Blaster", "Blaster"},
    // The first screens.
    {"FETXT.SelectLanguage.Title", "Choose your language"},
    {"FETXT.Language.English", "English"},
    {"FETXT.MainMenu.Title", "Brantle"},
    {"FETXT.MainMenu.QuickMatch", "Quick match"},
    {"FETXT.MainMenu.Destruction", "Destruction"},
    {"FETXT.MainMenu.Statue", "Statues"},
    {"FETXT.MainMenu.Quit", "Quit"},
    {"FETXT.ConfirmQuitGame.Title", "Are you sure you want to quit?"},
    {"FETXT.ConfirmFEQuit.Title", "Leave the game you are hosting?"},
    {"FETXT.MainMenu.Tips", "Tips"},
    {"FETXT.MainMenu.Gribpot", "Gribpot"},
    {"FETXT.MainMenu.Shop", "Shop"},
    {"FETXT.Shop.Title", "Item shop"},
    {"FETXT.Shop.Coins", "Coins:"},
    {"FETXT.Shop.NotEnoughCoins", "Not enough coins for that one!"},
    {"FETXT.Shop.Thanks", "Thank you, enjoy it!"},
    {"FETXT.ConfirmBuyItem.Title", "Buy /*Q.Name*/?"},
    {"FETXT.BoughtAllItems", "You have bought everything!"},
    {"FETXT.BoughtAvailableItems", "You have bought all there is for now"},
    {"FETXT.Unlockable.Type.1", "Speech banks"},
    {"FETXT.Unlockable.Type.2", "Maps"},
    {"FETXT.Unlockable.Type.3", "Hats"},
    {"FETXT.Unlockable.Type.4", "Glasses"},
    {"FETXT.Unlockable.Type.5", "Gloves"},
    {"FETXT.Unlockable.Type.6", "Moustaches"},
    {"FETXT.Unlockable.Type.7", "Weapons"},
    {"FETXT.Unlockable.Type.8", "Schemes"},
    {"FETXT.Unlockable.Type.9", "Characters"},
    {"FETXT.Unlockable.Type.10", "Character parts"},
    {"FETXT.Gribpot.Title", "Gribpot"},
    {"FETXT.Gribpot.Up", "Up"},
    {"FETXT.Gribpot.Down", "Down"},
    {"FETXT.Gribpot.Info", "What is it?"},
    {"FETXT.Gribpot.Handle", "Spin"},
    {"FETXT.Gribpot.Reset", "Reset"},
    {"FETXT.Gribpot.Win", "Jackpot! 50 coins"},
    {"FETXT.Gribpot.Collect", "Collect"},
    {"FETXT.MainMenu.Schemes", "Schemes"},
    {"FETXT.MainMenu.Lan", "LAN game"},
    {"FETXT.MainMenu.Multiplayer", "Multiplayer"},
    {"FETXT.MainMenu.Teams", "Teams"},
    // The barracks, the team editor and their pop-ups.
    {"FETXT.Barracks.Title", "Team barracks"},
    {"FETXT.Barracks.Delete", "Delete a team"},
    {"FETXT.Barracks.EditWeapon", "Change a weapon"},
    {"FETXT.Barracks.DeleteWeapon", "Delete a weapon"},
    {"FETXT.ConfirmDeleteWeapon.Title", "Delete this weapon for good?"},
    {"FETXT.ConfirmDeleteTeam.Title", "Delete this team for good?"},
    {"FETXT.NewTeamControl.Title", "Who plays this team?"},
    {"FETXT.Controller.Human", "A person"},
    {"FETXT.Controller.CPU1", "Computer: beginner"},
    {"FETXT.Controller.CPU2", "Computer: easy"},
    {"FETXT.Controller.CPU3", "Computer: average"},
    {"FETXT.Controller.CPU4", "Computer: hard"},
    {"FETXT.Controller.CPU5", "Computer: expert"},
    {"FETXT.NewTeamName.Title", "Name your team"},
    {"FETXT.QuitTeamOptions.Title", "The team has changed"},
    {"FETXT.QuitTeamOptions.Stay", "Keep editing"},
    {"FETXT.QuitTeamOptions.Save", "Save the team"},
    {"FETXT.QuitTeamOptions.Drop", "Drop the changes"},
    {"FETXT.TeamOptions.Title", "Edit team"},
    {"FETXT.Team.RandomName", "Random"},
    {"FETXT.GribName.Title", "Name your Grib"},
    {"FETXT.Team.Flag", "Flag"},
    {"FETXT.Team.Grave", "Gravestone"},
    {"FETXT.Team.Speech", "Voice"},
    {"FETXT.Team.Listen", "Listen"},
    {"FETXT.Team.CustomWeapon", "Custom weapon"},
    // The accessory editor, opened from the team editor.
    {"FETXT.Team.FitOutfit", "Fit outfit"},
    {"FETXT.AccessoryEditor.Title", "Fit the outfit"},
    {"FETXT.AccessoryEditor.Save", "Save"},
    {"FETXT.WeaponFactory.Title", "Weapon factory"},
    {"FETXT.NewWeaponName.Title", "Name your weapon"},
    {"FETXT.QuitWeaponFactory.Title", "The weapon has changed"},
    {"FETXT.SpecialWeapon", "Special weapon"},
    {"FETXT.SelectFlag.Title", "Choose a flag"},
    {"FETXT.SelectGrave.Title", "Choose a gravestone"},
    {"FETXT.SelectSoundbank.Title", "Choose a voice"},
    {"FETXT.SelectWeapon.Title", "Choose a custom weapon"},
    {"FETXT.Outfit.Title", "Choose what to wear"},
    // The local game's set-up and its pop-ups.
    {"FETXT.CreateAGame.Title", "Create a game"},
    {"FETXT.CreateAGame.Start", "Start game"},
    {"FETXT.CreateAGame.TwoSides", "Two players here"},
    {"FETXT.PreStart.Title", "Get ready"},
    // The results screens after a round and after the match.
    {"FETXT.WinRound.Title", "Round over"},
    {"FETXT.NetPreRound.Title", "The round is played again"},
    {"FETXT.WinRound.Wins", "wins the round"},
    {"FETXT.WinRound.Next", "Next round"},
    {"FETXT.WinRound.Quit", "Main menu"},
    {"FETXT.WinMatch.Title", "Match over"},
    {"FETXT.WinMatch.Wins", "wins the match"},
    {"FETXT.WinMatch.Continue", "Continue"},
    {"FETXT.WinAward.Title", "Award won"},
    {"FETXT.EasterEgg.Title", "A find!"},
    // The sound options.
    {"FETXT.MainMenu.Sound", "Sound & video"},
    {"FETXT.Sound.Title", "Sound and video"},
    {"FETXT.Sound.Effects", "Effects"},
    {"FETXT.Sound.Music", "Music"},
    {"FETXT.Sound.Ambience", "Ambience"},
    {"FETXT.Sound.Output", "Output"},
    {"FETXT.Video.Size", "Window size"},
    {"FETXT.Video.FullScreen", "Full screen"},
    {"FETXT.InsertTeam", "Add a team"},
    {"FETXT.SelectTeam", "Choose a team"},
    {"FETXT.CreateTeam", "Create a new team"},
    {"FETXT.TeamSettings.Title", "Team settings"},
    {"FETXT.RemoveTeam", "Remove team"},
    {"FETXT.Accept", "Accept"},
    {"FETXT.SelectScheme.Title", "Choose a scheme"},
    // The team editor's outfit rows, and the title over the list before a round.
    {"FETXT.Head", "Head"},
    {"FETXT.Eyes", "Eyes"},
    {"FETXT.Face", "Face"},
    {"FETXT.Hands", "Hands"},
    {"FETXT.Round", "Round %d"},
    // The landscape pop-up's headers and rows, and the copy table's empty scheme.
    {"FETXT.Random2", "Random landscapes"},
    {"FETXT.Prebuilt", "Landscapes"},
    {"FETXT.Themes", "Themes"},
    {"FETXT.DontCare", "Any landscape"},
    {"FETXT.ACleanScheme", "A clean scheme"},
    {"FETXT.Level.MineAllMine", "Mine All Mine"},
    {"FETXT.Level.NiceToSiege", "Nice To Siege"},
    {"FETXT.Level.DestructAndServe", "Destruct And Serve"},
    {"FETXT.Level.ValleyOfDinoGribs", "Valley Of The Dino Gribs"},
    {"FETXT.Level.CarpetCapers", "Carpet Capers"},
    {"FETXT.Level.Strongholds", "Strongholds"},
    {"FETXT.Level.CastleIsles", "Castle Isles"},
    {"FETXT.Level.Greenhill", "Green Hill"},
    {"FETXT.Level.RiverBoatHarbour", "River Boat Harbour"},
    {"FETXT.Level.Random", "A random landscape"},
    {"FETXT.SelectLandscape.Title", "Choose a landscape"},
    {"FETXT.QuitCreateAGame.Title", "Leave this game?"},
    {"FETXT.Lan.Title", "LAN games"},
    {"FETXT.Lan.Host", "Host a game"},
    {"FETXT.Lan.GameTitle", "Name your game"},
    {"FETXT.CreateGame", "Host a new game"},
    {"GS.Label.GameList", "Games"},
    {"FETXT.Lan.Refresh", "Refresh"},
    {"FETXT.Lan.Join", "Join"},
    {"FETXT.Lan.NoGame", "No game chosen"},
    {"FETXT.Lan.NoGameHint", "Highlight a game to see its details, or host a new one."},
    {"FETXT.Preview.GameName", "Game"},
    {"FETXT.Preview.GameType", "Game type"},
    {"FETXT.Preview.Scheme", "Scheme"},
    {"FETXT.Preview.MaxPlayers", "Players"},
    {"FETXT.Preview.Password", "Password"},
    {"FETXT.Lobby.Title", "Game lobby"},
    {"FETXT.Lobby.Ready", "Ready"},
    {"FETXT.Lobby.Start", "Start"},
    {"FETXT.Lobby.Leave", "Leave"},
    {"FETXT.KickPlayer.Title", "Remove this player?"},
    {"FETXT.KickPlayer.Kick", "Remove"},
    {"FETXT.RandomConstruct.Title", "Building the landscape"},
    {"FETXT.RandomConstruct.Info", "The host's landscape is being built for this machine."},
    {"FETXT.Schemes.Title", "Scheme editor"},
    {"FETXT.Schemes.NextPage", "Next page"},
    {"FETXT.Schemes.PreviousPage", "Previous page"},
    {"FETXT.QuitSchemeBuilder.Title", "The scheme was changed"},
    {"FETXT.QuitSchemeBuilder.Save", "Save the scheme"},
    {"FETXT.SchemeMenu.Title", "Schemes"},
    {"FETXT.SchemeMenu.New", "New scheme"},
    {"FETXT.SchemeMenu.Edit", "Change a scheme"},
    {"FETXT.SchemeMenu.Delete", "Delete a scheme"},
    {"FETXT.NewSchemeCopy.Title", "Start the scheme from"},
    {"FETXT.NewSchemeName.Title", "Name your scheme"},
    {"FETXT.NewSchemeName.DontSave", "Don't save"},
    {"FETXT.ConfirmDeleteScheme.Title", "Delete this scheme?"},
    {"FETXT.Tips.Title", "Tips"},
    {"FETXT.Back", "Back"},
    // The trophy room and the how-to-play briefing.
    {"FETXT.MainMenu.Trophies", "Trophies"},
    {"FETXT.Trophies.Title", "Trophy room"},
    {"FETXT.Trophies.NotWon", "Not won yet."},
    {"FETXT.Trophies.ToWin", "To win it:"},
    {"FETXT.Tips.HowToPlay", "How to play"},
    {"FETXT.HowToPlay.Title", "How to play"},
    {"FETXT.HowToPlay.Text",
     "Brantle is played in turns. In your turn, move your Grib, choose a weapon and fire before the clock runs out."
     "\\nWind pushes light weapons further than heavy ones: watch the wind before you fire.\\l"
     "Crates fall from the sky: health, weapons, utilities and mysteries. Walk into a crate to take it."
     "\\nWater is deadly: a Grib that falls in is lost.\\l"
     "The last team standing wins the round. Awards won in your games fill the trophy room, and their coins "
     "pay for the shop's treasures."},
    // The landscape box's tooltip (the code holds one unsigned number, the seed) and the name of
    // an empty accessory slot.
    {"FETIP.LandscapeCode", "Landscape code %u."},
    {"FETIP.Landscape2", "Select to change the landscape."},
    {"FETIP.LandscapeRand", "A random landscape, new with every code."},
    {"FETXT.None", "None"},
    // The pop-ups that tell the player something, and the capture of a new binding.
    {"FETXT.OK", "OK"},
    {"FETXT.DisplayError.Title", "Sorry"},
    {"FETXT.DisplayInfo.Title", "Please note"},
    {"FETXT.Motd.Title", "Message of the day"},
    {"FETXT.Password.Title", "This game has a password"},
    {"FETXT.Password.Join", "Join"},
    {"FETXT.GetInput.Title", "Press the new key"},
    {"FETXT.GetInput.Hint", "Escape keeps the old one"},
    // What the network screens tell the player ("FE.ShowError" and "FE.ShowInfo" name these).
    {"GS.Error.AddTeamTimeout", "The host did not answer: the team was not added."},
    {"GS.Error.AlreadyInRoom", "You are already in that room."},
    {"GS.Error.BannedFromRoom", "You are banned from that room."},
    {"GS.Error.Connection", "The connection failed."},
    // Told with the first menu after a start that found the save game damaged.
    {"FE.Error.SaveGameDamaged", "The save game was damaged. Every setting that could be read was kept; the "
                                 "damaged file was kept beside it as SaveGame.damaged.N.zef, the highest number "
                                 "the newest (the last five are kept; an older one is dropped)."},
    {"GS.Error.DuplicateNick", "Someone else has that name."},
    {"GS.Error.DuplicateTeam", "A team of that name is already in the game."},
    {"GS.Error.DuplicateTitle", "A game of that name already exists."},
    {"GS.Error.FullGame", "That game is full."},
    {"GS.Error.FullRoom", "That room is full."},
    {"GS.Error.HostTimeOut", "The host stopped answering."},
    {"GS.Error.InvalidGameTitle", "That game name is too short."},
    {"GS.Error.InvalidLogin", "The log-in was refused."},
    {"GS.Error.InvalidNick", "Choose a player name first."},
    {"GS.Error.InvalidUniqueNick", "That name cannot be used."},
    {"GS.Error.InviteOnlyRoom", "That room is by invitation only."},
    {"GS.Error.JoinFailed", "Joining the game failed."},
    {"GS.Error.KickedFromGame", "You were removed from the game."},
    {"GS.Error.NoConnection", "There is no network connection."},
    {"GS.Error.NoTitleSet", "The game has no name yet."},
    {"GS.Error.NoUniqueNick", "Choose a name of your own."},
    {"GS.Error.Password", "Wrong password."},
    {"GS.Error.RemoveTeamTimeout", "The host did not answer: the team was not removed."},
    {"GS.Error.RequestTeamsTimeout", "The host did not send its teams."},
    {"GS.Error.ServerFlood", "You are sending chat lines too fast: wait a moment."},
    {"GS.Error.SetTitleFail", "The game's name could not be set."},
    // Why the host's Start was refused.
    {"GS.Error.StartNotReady", "Not every player is ready yet."},
    {"GS.Error.StartOneSide", "The teams must be on more than one side."},
    {"GS.Error.StartTeams", "Every player must bring exactly one team."},
    {"GS.Error.Unknown", "Something went wrong."},
    {"GS.Error.Upgrade", "The other machine runs another version of the game."},
    // Why a network match ended early or has its round replayed.
    {"Net.Error.ClientDisconnected", "A player left the game: the match has ended."},
    {"Net.Error.HostLost", "The connection to the host was lost: the match has ended."},
    {"Net.Error.VerificationFailed", "The network game could not be set up."},
    {"Net.Error.TurnEndValFailed", "The machines disagreed about the turn: the round starts again."},
    {"Net.Error.InvalidValTimestamp", "The machines disagreed about the time: the round starts again."},
    {"Net.Error.MissingTurnEndVal", "A machine did not confirm the turn: the round starts again."},
    {"GS.Tip.Hosting", "Hosting a game..."},
    {"GS.Tip.Joining", "Joining a game..."},
    {"Text.GS.CreatingGame", "Creating the game..."},
    {"Text.GS.FindingGame", "Looking for the game..."},
    // The on-screen keyboard's layouts: pairs of lower and upper labels, a group's variants after
    // it, ':' ending each group.
    {"FETXT.SK.Full", "aAàÀáÁâÂäÄ:bB:cCçÇ:dD:eEèÈéÉêÊëË:fF:gG:hH:iIìÌíÍîÎïÏ:jJ:kK:lL:mM:nNñÑ:oOòÒóÓôÔöÖ:pP:qQ:rR:sS:tT:"
                      "uUùÙúÚûÛüÜ:vV:wW:xX:yY:zZ:00:11:22:33:44:55:66:77:88:99:  :--:..:!!:??:'':"},
    {"FETXT.SK.Numbers", "00:11:22:33:44:55:66:77:88:99:"},
    // The on-screen keyboard's help, beside the key names of delete and caps lock and the words
    // cancel and accept.
    {"KEY.PS2.SQUARE", "Del"},
    {"KEY.PS2.LEFT.SHOULDER.1", "Case"},
    {"KEY.PS2.TRIANGLE", "Esc"},
    {"FETXT.Cancel", "Cancel"},
    {"KEY.PS2.CIRCLE", "Tab"},
    // The kinds of game: the set-up's game names and the network lists' game types.
    {"FETXTH.Deathmatch", "Deathmatch"},
    {"FETXTH.Destruction", "Destruction"},
    {"FETXTH.Fort", "Forts"},
    {"FETXTH.Network", "Network game"},
    {"FETXTH.StatueDefend", "Statue defend"},
    {"FETXTH.Survivor", "Survivor"},
    {"FETXT.Deathmatch", "Deathmatch"},
    {"FETXT.Destruction", "Destruction"},
    {"FETXT.ClassicForts", "Forts"},
    {"FETXT.StatueDefend", "Statue defend"},
    {"FETXT.Survivor", "Survivor"},
    // The languages a network game lists its host by.
    {"FETXT.English", "English"},
    {"FETXT.AmericanEnglish", "American English"},
    {"FETXT.French", "French"},
    {"FETXT.German", "German"},
    {"FETXT.Italian", "Italian"},
    {"FETXT.Polish", "Polish"},
    {"FETXT.Russian", "Russian"},
    {"FETXT.Slovak", "Slovak"},
    {"FETXT.Spanish", "Spanish"},
    // Choosing teams: the barracks, the match set-up and the quick match's two teams.
    {"FETXT.SelectTeam", "Select a team"},
    {"FETXT.SelectStoryTeam", "Choose a team for the story"},
    {"FETXT.SelectTutorialTeam", "Choose a team for the tutorials"},
    {"FETXT.SelectChallengeTeam", "Choose a team for the challenges"},
    {"FETXT.CreateTeam", "Create a new team"},
    {"FETXT.InsertTeam", "Add a team"},
    {"FETXT.RemoveTeam", "Remove team"},
    {"FETXT.Accept", "Accept"},
    {"FETXT.TeamRed", "Red team"},
    {"FETXT.TeamBlue", "Blue team"},
    {"FETXT.TeamGreen", "Green team"},
    {"FETXT.TeamYellow", "Yellow team"},
    // The gravestone styles a team can choose.
    {"FETXT.Grave.Arabian", "Arabian"},
    {"FETXT.Grave.Building", "Building"},
    {"FETXT.Grave.Camelot", "Camelot"},
    {"FETXT.Grave.Cross", "Cross"},
    {"FETXT.Grave.Prehistoric", "Prehistoric"},
    {"FETXT.Grave.Pyramid", "Pyramid"},
    {"FETXT.Grave.Space", "Space"},
    {"FETXT.Grave.Temple", "Temple"},
    {"FETXT.Grave.WildWest", "Wild West"},
    {"FETXT.Grave.Grib", "Grib"},
    {"FETXT.Grave.Weird", "Light bulb"},
    {"FETXT.Grave.Obelisk", "Obelisk"},
    {"FETXT.Grave.Marble", "Marble"},
    {"FETXT.Grave.Skull", "Skull and bones"},
    {"FETXT.Grave.Eye", "Eye"},
    {"FETXT.Grave.Brown", "Brown stone"},
    // The missions' pages: "%d" the page, "%d:%02d" the bonus time's minutes and seconds.
    {"FETXT.PageN", "Page %d"},
    {"FETXT.TimeBonusFormat", "Time bonus: finish within %d:%02d"},
    {"FETXT.TimeBonusWon", "Time bonus won: %d:%02d"},
    // The weapon factory: its weapon types, the labels of its rows and their values.
    {"FETXT.CreateWeapon", "Create a new weapon"},
    {"FETXT.ChatterBomb", "Chatter bomb"},
    {"FETXT.Launched", "Launched"},
    {"FETXT.Thrown", "Thrown"},
    {"FETXT.Dropped", "Dropped"},
    {"FETXT.Payload", "Payload"},
    {"FETXT.LandDamage", "Land damage"},
    {"FETXT.GribDamage", "Grib damage"},
    {"FETXT.BlastStrength", "Blast strength"},
    {"FETXT.NumBomblets", "Bomblets"},
    {"FETXT.NumClusters", "Clusters"},
    {"FETXT.ClusterSpread", "Cluster spread"},
    {"FETXT.AffectedByWind", "Affected by wind"},
    {"FETXT.DetonationTrigger", "Detonation"},
    {"FETXT.FuseLength", "Fuse length"},
    {"FETXT.BonusDamage", "Bonus damage"},
    {"FETXT.Poweruplaunch", "Power-up launch"},
    {"FETXT.MaxLaunchPower", "Maximum launch power"},
    {"FETXT.PresetLaunchPower", "Launch power"},
    {"FETXT.MaxThrowStrength", "Maximum throw strength"},
    {"FETXT.Homing", "Homing"},
    {"FETXT.AdvancedHoming", "Advanced homing"},
    {"FETXT.WeaponBody", "Body"},
    {"FETXT.WeaponBarrel", "Barrel"},
    {"FETXT.WeaponButt", "Butt"},
    {"FETXT.WeaponSight", "Sight"},
    {"FETXT.Impact", "On impact"},
    {"FETXT.Fuse", "Fuse"},
    {"FETXT.UserDetonated", "On fire press"},
    {"FETXT.StopsMoving", "When it stops"},
    {"FETXT.Adjustable", "Adjustable"},
    {"FETXT.Fire", "Fire"},
    {"FETXT.Poison", "Poison"},
    {"FETXT.None", "None"},
    // The gun parts' families ("1": each family's second look).
    {"FETXT.Factory.Tank", "Tank"},
    {"FETXT.Factory.Ray", "Ray gun"},
    {"FETXT.Factory.Revolver", "Revolver"},
    {"FETXT.Factory.Tank1", "Tank II"},
    {"FETXT.Factory.Ray1", "Ray gun II"},
    {"FETXT.Factory.Revolver1", "Revolver II"},
    {"FETXT.Factory.Blaster1", "Blaster II"},
    // What a Grib may wear, and the voices a team may speak with.
    {"FETXT.Hat.Baseball", "Baseball cap"},
    {"FETXT.Hat.Police", "Police hat"},
    {"FETXT.Hat.Cowboy", "Cowboy hat"},
    {"FETXT.Hat.Bunny", "Bunny ears"},
    {"FETXT.Glasses.Round", "Round glasses"},
    {"FETXT.Tash.Handlebar", "Handlebar moustache"},
    {"FETXT.Hat.Alien", "Alien antennae"},
    {"FETXT.Hat.Arabian", "Headscarf"},
    {"FETXT.Hat.BritishTommy", "Tin helmet"},
    {"FETXT.Hat.Burberry", "Checked cap"},
    {"FETXT.Hat.German", "Spiked helmet"},
    {"FETXT.Hat.Terminator", "Cyborg visor"},
    {"FETXT.Glasses.Monocle", "Monocle"},
    {"FETXT.Glasses.Pirate", "Eye patch"},
    {"FETXT.Glasses.Professor", "Half-moon glasses"},
    {"FETXT.Glasses.Rayban", "Sunglasses"},
    {"FETXT.Glasses.Rayban2", "Aviator shades"},
    {"FETXT.Glasses.Star", "Star glasses"},
    {"FETXT.Mustache.Viking", "Viking moustache"},
    {"FETXT.Mustache.Cowboy", "Horseshoe moustache"},
    {"FETXT.Mustache.Scott", "Ginger beard"},
    {"FETXT.Mustache.Chinese", "Long moustache"},
    {"FETXT.Mustache.Curly", "Curly moustache"},
    {"FETXT.Gloves.Bones", "Bony gloves"},
    {"FETXT.Gloves.Cowboy", "Cowboy gloves"},
    {"FETXT.Gloves.Knight", "Gauntlets"},
    {"FETXT.Gloves.Pirate", "Pirate gloves"},
    {"FETXT.Gloves.Punk", "Studded gloves"},
    {"FETXT.Gloves.Ringed", "Ringed gloves"},
    {"FETXT.Speech.voclassi", "Classic"},
    {"FETXT.Speech.vofrench", "French"},
    {"FETXT.Speech.vogerman", "German"},
    {"FETXT.Speech.voitalia", "Italian"},
    {"FETXT.Speech.vospanis", "Spanish"},
    {"FETXT.Speech.voscot", "Scottish"},
    {"FETXT.Speech.vodisco", "Disco"},
    {"FETXT.Speech.vocowbo", "Cowboy"},
    {"FETXT.Speech.voastro", "Astronaut"},
    // What the network screens tell the player when announcing a hosted game fails, and the
    // reason a player of another version is removed.
    {"GS.Error.QR.Socket", "The game could not be announced: no network socket."},
    {"GS.Error.QR.Bind", "The game could not be announced: its network port is taken."},
    {"GS.Error.QR.DNS", "The game could not be announced: the game server was not found."},
    {"GS.Error.QR.Connection", "The game could not be announced: no connection to the game server."},
    {"GS.Error.QR.Challenge", "The game could not be announced: the game server refused it."},
    {"GS.Error.Join.Version", "You run another version of the game than the host."},
    // The count-down of a network game's start: a client connecting, the host waiting.
    {"Net.Info.ClientConnect", "Connecting to the host..."},
    {"Net.Info.ClientWait", "Waiting for the players to connect..."},
};

// The weapon factory's payloads, "FETXT." and the payload's name (without "kWP_"); five
// payloads use texts of their own (the classic bomb, grenade, toilet roll, ape head and gift).
const TextRow kPayloadTexts[] = {
    {"8ball", "Eight ball"},
    {"Banana", "Banana"},
    {"Baseball", "Baseball"},
    {"Bazookashell", "Bazooka shell"},
    {"Beans", "Beans"},
    {"Beechball", "Beach ball"},
    {"Bomb2", "Round bomb"},
    {"Book", "Book"},
    {"Boot", "Boot"},
    {"BowlingBall", "Bowling ball"},
    {"Brick", "Brick"},
    {"Burger", "Burger"},
    {"C4", "C4"},
    {"Canary", "Canary"},
    {"Cheese", "Cheese"},
    {"Chicken", "Chicken"},
    {"ClassicBomb", "Classic bomb"},
    {"Cluster", "Cluster bomb"},
    {"Dice", "Dice"},
    {"Doll", "Doll"},
    {"Donut", "Doughnut"},
    {"Dumbell", "Dumbbell"},
    {"Easterhead", "Stone head"},
    {"Eyeball", "Eyeball"},
    {"Fish", "Fish"},
    {"Foot", "Foot"},
    {"Globe", "Globe"},
    {"SpecialGrenade", "Grenade"},
    {"Hamster", "Hamster"},
    {"Hotdog", "Hot dog"},
    {"Kitten", "Kitten"},
    {"Loo", "Toilet roll"},
    {"MagicBullet", "Magic bullet"},
    {"Meat", "Meat"},
    {"Mingvase", "Ming vase"},
    {"ApeHead", "Ape head"},
    {"MorningStar", "Morning star"},
    {"Nut", "Nut"},
    {"Parcel", "Parcel"},
    {"Penguin", "Penguin"},
    {"Pineapple", "Pineapple"},
    {"Poo", "Poo"},
    {"Gift", "Gift"},
    {"Rabbit", "Rabbit"},
    {"RazorBall", "Razor ball"},
    {"Twistcube", "Twist cube"},
    {"ShrunkenHead", "Shrunken head"},
    {"Sickbucket", "Sick bucket"},
    {"Skull", "Skull"},
    {"Snowglobe", "Snow globe"},
    {"Teeth", "Teeth"},
    {"Tonweight", "Ton weight"},
    {"USfootball", "American football"},
    {"Bullet", "Bullet"},
    {"Bomb", "Bomb"},
    {"Rocket", "Rocket"},
    {"Lazer", "Laser"},
};
static_assert(sizeof kPayloadTexts / sizeof kPayloadTexts[0] == kWP_LAST);

const TextRow kGameTexts[] = {
    {"Lang.Grib", "Grib"}, // the default Grib names of a new team: "Grib 1" to "Grib 6"
    {"Text.Health", "Health"},
    {"FXTXT.Infinity", "--:--"}, // the clock of a turn without a time limit
    // The pause menu, its questions and its mission briefing.
    {"FETXT.Pause.Title", "Paused"},
    {"Lang.Continue", "Continue"},
    {"Lang.Quit", "Quit"},
    {"Lang.DrawRound", "Draw round"},
    {"FETXT.Restart", "Restart"},
    {"FETXT.MissionBriefing", "Mission briefing"},
    {"FETXT.ConfirmQuit.Title", "Quit this match?"},
    {"FETXT.ConfirmDraw.Title", "Draw this round?"},
    {"FETXT.ConfirmRestart.Title", "Restart this match?"},
    {"FETXT.ConfirmQuit.Yes", "Yes"},
    {"FETXT.ConfirmQuit.No", "No"},
    // The hints' lists in a match: the blimp view's help and the drop hint.
    {"FETXT.HelpBlimp.Title", "Blimp view"},
    {"FETXT.HelpBlimp.Move", "Mouse: move over the land"},
    {"FETXT.HelpBlimp.Turn", "Middle button held: turn and tilt"},
    {"FETXT.HelpBlimp.Zoom", "Wheel: zoom"},
    {"FETXT.HelpDrop.Title", "Carried weapon"},
    {"FETXT.HelpDrop.Drop", "Fire: drop it"},
    // Commentary of the match (the front-end bank is not loaded during a match).
    {"FETXT.NinjaLastShot", "Last rope shot!"},
    {"RopeShotsRemaining", "%d rope shots left"},
    {"Text.OutOfRange", "Out of range"},
    // The overlay of a match waiting to start (the network's players, or the player's fire).
    {"FETXT.PressFire", "Press fire"},
    {"FETXT.WaitingForPlayers", "Waiting for players"},
    // The chat's notices, after the player's name (the chat is open in the lobby and the match).
    {"GS.Notice.PlayerJoinedRoom", "has joined."},
    {"GS.Notice.PlayerLeftRoom", "has left."},
    // The weapon panel's title, and its name line over a weapon still delayed.
    {"Text.WeaponPanelTitle", "Weapons"},
    {"Text.WeaponDelayed", "Not yet"},
    // The weapon help beside the panel: its title over unusable weapons, and each weapon's help.
    {"Text.WeaponHelpTitle", "Weapon help"},
    {"HelpText.kWeaponBazooka0", "Hold fire to charge, release to launch. The wind bends its flight."},
    {"HelpText.kWeaponHomingMissile0", "Hold B for the view from above and fire at the spot under the cursor: the "
                                       "missile turns towards it after a moment."},
    {"HelpText.kWeaponShotgun0", "Two shots a turn. Aim straight at the enemy; no wind, no fall."},
    {"HelpText.kWeaponPoisonArrow0", "Sticks in the land or a Grib; a Grib it hits is poisoned."},
    {"HelpText.kWeaponSentryGun0", "Place a turret that fires at enemies who come near. One per team."},
    {"HelpText.kWeaponSniperRifle0", "One long straight shot. Aim carefully."},
    {"HelpText.kWeaponGrenade0",
     "Set the fuse (R, or 1 to 5) and the bounce (V), charge and throw. It bursts when the fuse runs out."},
    {"HelpText.kWeaponClusterGrenade0", "Bursts into a spray of small bomblets."},
    {"HelpText.kWeaponGasCanister0", "Leaves a cloud of poison gas where it bursts."},
    {"HelpText.kWeaponRidoViriVavoziv0", "A very big bang. Stand well back."},
    {"HelpText.kWeaponBananaBomb0", "Bursts into bananas that each burst again."},
    {"HelpText.kWeaponFatkins0",
     "Hold B for the view from above and fire at the spot under the cursor: a heavy strike falls on it."},
    {"HelpText.kWeaponFirePunch0", "Walk up close and punch: the enemy flies up and away."},
    {"HelpText.kWeaponProd0", "A gentle push. Good at the water's edge."},
    {"HelpText.kWeaponBaseballBat0", "Aim the swing and knock the enemy far away."},
    {"HelpText.kWeaponAirstrike0",
     "Hold B for the view from above and fire at the spot under the cursor: a row of bombs falls from a plane."},
    {"HelpText.kWeaponSuperAirstrike0",
     "Hold B for the view from above and fire at the spot under the cursor: a heavier strike than the airstrike."},
    {"HelpText.kWeaponAlienAbduction0",
     "Hold B for the view from above and fire at the spot under the cursor: a saucer takes what stands under it."},
    {"HelpText.kWeaponLandmine0", "Drop a mine. It goes off when someone comes near."},
    {"HelpText.kWeaponDynamite0", "Drop it and run. It bursts after a few seconds."},
    {"HelpText.kWeaponSheep0", "A walking bomb. Fire again to set it off."},
    {"HelpText.kWeaponOldWoman0", "She walks and grumbles, then bursts."},
    {"HelpText.kWeaponScouser0", "Inflates and floats away with its victim."},
    {"HelpText.kWeaponSuperSheep0", "Fire again to take off; steer it, fire once more to burst."},
    {"HelpText.kWeaponFlood0", "The water rises."},
    {"HelpText.kWeaponNoMoreNails0", "Nails a Grib's tail to the ground: it cannot move."},
    {"HelpText.kWeaponStarburst0", "Bursts into a star of fire."},
    {"HelpText.kWeaponDaredidoRodaze0",
     "Hold B for the view from above and fire at the spot under the cursor, and wait for the perfect moment."},
    {"HelpText.kWeaponSecretWeapon0", "Your team's own weapon, built in the weapon factory."},
    {"HelpText.kUtilityParachute0", "Opens when you jump or fall from a height."},
    {"HelpText.kUtilityNinjaRope0", "Fire the rope at the land, swing, and let go to fly."},
    {"HelpText.kUtilityRedbull0", "Your Grib moves faster for the rest of the turn."},
    {"HelpText.kUtilityJetpack0", "Fly with the jump and move keys while the fuel lasts."},
    {"HelpText.kUtilityGirder0", "Place a girder to bridge a gap or to shelter behind."},
    {"HelpText.kUtilityBubbleTrouble0", "A bubble keeps blasts and blows away."},
    {"HelpText.kUtilitySkipGo0", "End the turn without doing anything."},
    {"HelpText.kUtilityChangeGrib0", "Choose another Grib of your team for this turn."},
    {"HelpText.kUtilitySurrender0", "Give up the game."},
    // The end of a game and its statistics.
    {"FETXT.Nobody", "Nobody"},
    {"Lang.EndGame", "Game ended"},
    {"Lang.Mission.Success", "Mission complete"},
    {"Lang.Mission.Failure", "Mission failed"},
    {"FE.Red", "Red team"},
    {"FE.Blue", "Blue team"},
    {"FE.Green", "Green team"},
    {"FE.Yellow", "Yellow team"},
    {"FETXT.EasterEgg.Coins.Template", "You earned %d coins"},
    {"FETXT.EasterEgg.Name.Template", "You unlocked %s"},
    {"FETXT.TutRecBody", "No awards this round"},
    {"FETXT.MissionTime", "Your time %d:%02d, record %d:%02d"},
    {"Stat.Shot.Name.0", "Grib"},
    {"Stat.Shot.Name.1", "Damage"},
    {"Stat.Shot.Name.2", "Weapon"},
    {"Stat.Shot.Name.3", "Enemies killed"},
    {"Stat.Shot.Name.4", "Friends killed"},
    {"Stat.Shot.Name.5", "Unused"},
    {"Stat.Shot.Name.6", "Unused"},
    // The awards: names, and summaries whose "%u" is the figure (and "%s" the weapon).
    {"Award.Name.0", "Destroyer"},
    {"Award.SummaryTemplate.0", "Your teams have dealt %u points of damage."},
    {"Award.Name.1", "Four in one"},
    {"Award.SummaryTemplate.1", "Four enemies fell to a single turn."},
    {"Award.Name.2", "Big hitter"},
    {"Award.SummaryTemplate.2", "500 points of damage in one turn."},
    {"Award.Name.3", "Scattershot"},
    {"Award.SummaryTemplate.3", "Three enemies fell to one turn of the shotgun."},
    {"Award.Name.4", "Stampede"},
    {"Award.SummaryTemplate.4", "Three enemies fell to one charging animal."},
    {"Award.Name.5", "Wrecker"},
    {"Award.SummaryTemplate.5", "Your teams have dealt %u points of damage."},
    {"Award.Name.6", "Hat trick"},
    {"Award.SummaryTemplate.6", "Three enemies fell to a single turn."},
    {"Award.Name.7", "Minesweeper"},
    {"Award.SummaryTemplate.7", "Your teams have set off %u landmines."},
    {"Award.Name.8", "Animal trainer"},
    {"Award.SummaryTemplate.8", "Your animals have taken %u Gribs."},
    {"Award.Name.9", "Artillery expert"},
    {"Award.SummaryTemplate.9", "%u points of damage with the %s."},
    {"Award.Name.10", "Bruiser"},
    {"Award.SummaryTemplate.10", "Your teams have dealt %u points of damage."},
    {"Award.Name.11", "Grim reaper"},
    {"Award.SummaryTemplate.11", "Your teams have taken %u Gribs."},
    {"Award.Name.12", "Oil baron"},
    {"Award.SummaryTemplate.12", "Your teams have set off %u oil drums."},
    {"Award.Name.13", "Frequent flyer"},
    {"Award.SummaryTemplate.13", "Your teams have burnt %u units of jet pack fuel."},
    {"Award.Name.14", "Crate collector"},
    {"Award.SummaryTemplate.14", "Your teams have collected %u crates."},
    // The match summary's labels.
    {"FETXT.Team", "Team"},
    {"Stat.Match.Damage", "Damage"},
    {"Stat.Match.Kills", "Kills"},
    {"Stat.Match.Accuracy", "Accuracy"},
    {"Stat.Match.Weapon", "Favourite weapon"},
    {"Stat.Match.ElapsedTime", "Match time"},
    // The round's accolades, praise and teasing, by figure: damage, kills, accuracy, crates,
    // skip goes, time alive, friendly kills.
    {"Stat.Accolade.Pve.0", "Most damage"},
    {"Stat.Accolade.Pve.1", "Most kills"},
    {"Stat.Accolade.Pve.2", "Best aim"},
    {"Stat.Accolade.Pve.3", "Crate hunter"},
    {"Stat.Accolade.Pve.4", "Never skipped a go"},
    {"Stat.Accolade.Pve.5", "Longest survivor"},
    {"Stat.Accolade.Pve.6", "Fewest friends hurt"},
    {"Stat.Accolade.Nve.0", "Least damage"},
    {"Stat.Accolade.Nve.1", "Fewest kills"},
    {"Stat.Accolade.Nve.2", "Worst aim"},
    {"Stat.Accolade.Nve.3", "Crate shy"},
    {"Stat.Accolade.Nve.4", "Most goes skipped"},
    {"Stat.Accolade.Nve.5", "First to fall"},
    {"Stat.Accolade.Nve.6", "Most friends killed"},
};

// What each award asks, three lines an award, for the trophy room's list of an award not yet won.
const TextRow kAwardRequirementTexts[] = {
    {"Award.Requirement0.Award0", "Deal damage with your saved teams."},
    {"Award.Requirement1.Award0", "100000 points in all, over every game."},
    {"Award.Requirement2.Award0", "Worth 100 coins."},
    {"Award.Requirement0.Award1", "Take Gribs in a single turn."},
    {"Award.Requirement1.Award1", "Four enemies must fall to one turn."},
    {"Award.Requirement2.Award1", "Worth 50 coins."},
    {"Award.Requirement0.Award2", "Hit hard in a single turn."},
    {"Award.Requirement1.Award2", "500 points of damage in one turn."},
    {"Award.Requirement2.Award2", "Worth 40 coins."},
    {"Award.Requirement0.Award3", "Use the shotgun."},
    {"Award.Requirement1.Award3", "Three enemies must fall to one turn of it."},
    {"Award.Requirement2.Award3", "Worth 40 coins."},
    {"Award.Requirement0.Award4", "Send in the animals."},
    {"Award.Requirement1.Award4", "Three enemies must fall to one charge."},
    {"Award.Requirement2.Award4", "Worth 40 coins."},
    {"Award.Requirement0.Award5", "Deal damage with your saved teams."},
    {"Award.Requirement1.Award5", "50000 points in all, over every game."},
    {"Award.Requirement2.Award5", "Worth 50 coins."},
    {"Award.Requirement0.Award6", "Take Gribs in a single turn."},
    {"Award.Requirement1.Award6", "Three enemies must fall to one turn."},
    {"Award.Requirement2.Award6", "Worth 25 coins."},
    {"Award.Requirement0.Award7", "Set off landmines."},
    {"Award.Requirement1.Award7", "500 of them, over every game."},
    {"Award.Requirement2.Award7", "Worth 30 coins."},
    {"Award.Requirement0.Award8", "Let your animals do the work."},
    {"Award.Requirement1.Award8", "They must take 200 Gribs, over every game."},
    {"Award.Requirement2.Award8", "Worth 30 coins."},
    {"Award.Requirement0.Award9", "Master the bazooka or the grenade."},
    {"Award.Requirement1.Award9", "More than 8000 points of damage with one of them."},
    {"Award.Requirement2.Award9", "Worth 30 coins."},
    {"Award.Requirement0.Award10", "Deal damage with your saved teams."},
    {"Award.Requirement1.Award10", "25000 points in all, over every game."},
    {"Award.Requirement2.Award10", "Worth 25 coins."},
    {"Award.Requirement0.Award11", "Take Gribs, friend or foe."},
    {"Award.Requirement1.Award11", "500 of them, over every game."},
    {"Award.Requirement2.Award11", "Worth 30 coins."},
    {"Award.Requirement0.Award12", "Blow up oil drums."},
    {"Award.Requirement1.Award12", "500 of them, over every game."},
    {"Award.Requirement2.Award12", "Worth 30 coins."},
    {"Award.Requirement0.Award13", "Fly the jet pack."},
    {"Award.Requirement1.Award13", "Burn 2000 units of its fuel, over every game."},
    {"Award.Requirement2.Award13", "Worth 30 coins."},
    {"Award.Requirement0.Award14", "Collect crates of any kind."},
    {"Award.Requirement1.Award14", "500 of them, over every game."},
    {"Award.Requirement2.Award14", "Worth 30 coins."},
};

void FillEnglish(Bank& bank)
{
    for (const TextRow& row : kGameTexts)
        bank.Add(row.Name, row.Text);
    for (const TextRow& row : kAwardRequirementTexts)
        bank.Add(row.Name, row.Text);
    for (const WeaponRow& row : kWeapons)
        bank.Add("Text." + std::string(row.Name), row.English);
    for (const WeaponRow& row : kMysteries)
        bank.Add("Text." + std::string(row.Name), row.English);
    AddCommentaryTexts(bank);
    FillControlTexts(bank);
    FillMissionTexts(bank);
}

void FillEnglishFrontEnd(Bank& bank)
{
    for (const TextRow& row : kFrontEndTexts)
        bank.Add(row.Name, row.Text);
    for (const TextRow& row : kPayloadTexts)
        bank.Add("FETXT." + std::string(row.Name), row.Text);
    for (size_t i = 0; i < sizeof kTips / sizeof kTips[0]; ++i)
        bank.Add("FETXT.Tip" + std::to_string(i + 1), kTips[i]);
    for (const GribpotTextRow& row : kGribpotTexts) {
        bank.Add("FETXT.GPotName." + std::string(row.Key), row.Name);
        bank.Add("FETXT.GPotHelp." + std::string(row.Key), row.Help);
    }
    FillSetupDataTexts(bank);
    FillControlCaptions(bank);
    FillTeamFlagTexts(bank);
    FillMissionFrontEndTexts(bank);
}

// The loading screen's word (the tips are front-end texts).
void FillEnglishLoading(Bank& bank)
{
    bank.Add("Text.Loading", "Loading");
}

// Banks that hold nothing yet; they exist so their loaders find them.
void FillNothing(Bank&) {}

// The level banks: one per level, named after it, loaded into the level section when the level
// starts. Each gives the level's look: its theme (the sky, water and light set), its time of
// day and the land's material file (relative to the data folder).
constexpr uint8_t kLevelBankSection = 18;

void FillGreenhill(Bank& bank)
{
    bank.Add("Databank.Theme", "CAMELOT");
    bank.Note("Databank.Theme", "the sky, water and light set: green fields under a castle sky");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures, one row per voxel material");
}

// The lobby's first level: the river harbour in the evening, on Greenhill's materials (the boat
// and the footbridge are girders, the boat's cabin rock).
void FillRiverBoatHarbour(Bank& bank)
{
    bank.Add("Databank.Theme", "WILDWEST");
    bank.Note("Databank.Theme", "the sky, water and light set: a river town's harbour");
    bank.Add("Databank.TimeOfDay", "EVENING");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures, one row per voxel material");
}

// The destruction game's level: the castle look on Greenhill's materials (its keeps are rock).
void FillStrongholds(Bank& bank)
{
    bank.Add("Databank.Theme", "CAMELOT");
    bank.Note("Databank.Theme", "the sky, water and light set: the keeps under a castle sky");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures: the keeps are rock (0), the hills soil (2) under grass");
}

// The random castle landscapes ("RANDOMCAMELOT", and a random level of the castle theme): the
// castle look, and Greenhill's materials, which the castle piece sets use.
void FillRandomCamelot(Bank& bank)
{
    bank.Add("Databank.Theme", "CAMELOT");
    bank.Note("Databank.Theme", "the sky, water and light set of the castle pieces");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures: the castle pieces use rock (0), grass (1) and soil (2)");
}

// The random island landscapes (a random level of the island theme).
void FillRandomPrehistoric(Bank& bank)
{
    bank.Add("Databank.Theme", "PREHISTORIC");
    bank.Note("Databank.Theme", "the sky, water and light set of the island pieces");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures: the island pieces use rock (0), grass (1) and soil (2)");
}

// The random city landscapes (a random level of the city theme).
void FillRandomArabian(Bank& bank)
{
    bank.Add("Databank.Theme", "ARABIAN");
    bank.Note("Databank.Theme", "the sky, water and light set of the city pieces");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures: the city pieces use rock (0), grass (1) and soil (2)");
}

// The random town and building-site landscapes (random levels of those themes).
void FillRandomWildwest(Bank& bank)
{
    bank.Add("Databank.Theme", "WILDWEST");
    bank.Note("Databank.Theme", "the sky, water and light set of the town pieces");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures: the town pieces use rock (0), grass (1) and soil (2)");
}

void FillRandomBuilding(Bank& bank)
{
    bank.Add("Databank.Theme", "BUILDING");
    bank.Note("Databank.Theme", "the sky, water and light set of the building-site pieces");
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Note("Databank.TimeOfDay", "DAY, EVENING or NIGHT (RANDOM picks one)");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    bank.Note("Databank.MaterialFile", "the land's textures: the site's pieces use rock (0) and soil (2)");
}

// ---------------------------------------------------------------------------------------------
// What a Grib may wear ("GribAttachments"): one record per accessory, naming the project's own
// simple model of it (Data/Models/Models.txt), what it leaves room for, and one place at the
// Grib's hat locator (gloves take the hands' places instead and leave it unused).

struct AttachmentDefault
{
    const char* Name;
    const char* Mesh;
    const char* TextName; // its name in the team pages' lists (an "EngFE" text)
    AttachmentTypeEnum Type;
    bool Glasses, Tash, Eyebrow;
};

const AttachmentDefault kAttachmentDefaults[] = {
    {"ZNFE.A.Hat.Baseball", "Hat.Baseball", "FETXT.Hat.Baseball", kAttachmentHat, true, true, true},
    {"ZNFE.A.Hat.Police", "Hat.Police", "FETXT.Hat.Police", kAttachmentHat, true, true, false},
    {"ZNFE.A.Hat.Cowboy", "Hat.Cowboy", "FETXT.Hat.Cowboy", kAttachmentHat, false, true, false},
    {"ZNFE.A.Hat.Bunny", "Hat.Bunny", "FETXT.Hat.Bunny", kAttachmentPartialHat, true, true, true},
    {"ZNFE.A.Glasses.Round", "Glasses.Round", "FETXT.Glasses.Round", kAttachmentGlasses, true, true, true},
    {"ZNFE.A.Tash.Handlebar", "Tash.Handlebar", "FETXT.Tash.Handlebar", kAttachmentMustache, true, true, true},
    // The quick start's random picks and the set-up teams' hats. A hat with a visor or a headscarf
    // leaves no room for glasses or eyebrows; antennae cover only part of the head.
    {"ZNFE.A.Hat.Alien", "Hat.Alien", "FETXT.Hat.Alien", kAttachmentPartialHat, true, true, true},
    {"ZNFE.A.Hat.Arabian", "Hat.Arabian", "FETXT.Hat.Arabian", kAttachmentHat, true, true, false},
    {"ZNFE.A.Hat.BritishTommy", "Hat.BritishTommy", "FETXT.Hat.BritishTommy", kAttachmentHat, true, true, false},
    {"ZNFE.A.Hat.Burberry", "Hat.Burberry", "FETXT.Hat.Burberry", kAttachmentHat, true, true, true},
    {"ZNFE.A.Hat.German", "Hat.German", "FETXT.Hat.German", kAttachmentHat, true, true, false},
    {"ZNFE.A.Hat.Terminator", "Hat.Terminator", "FETXT.Hat.Terminator", kAttachmentHat, false, true, false},
    {"ZNFE.A.Glasses.Monocle", "Glasses.Monocle", "FETXT.Glasses.Monocle", kAttachmentGlasses, true, true, true},
    {"ZNFE.A.Glasses.Pirate", "Glasses.Pirate", "FETXT.Glasses.Pirate", kAttachmentGlasses, true, true, true},
    {"ZNFE.A.Glasses.Professor", "Glasses.Professor", "FETXT.Glasses.Professor", kAttachmentGlasses, true, true, true},
    {"ZNFE.A.Glasses.Rayban", "Glasses.Rayban", "FETXT.Glasses.Rayban", kAttachmentGlasses, true, true, true},
    {"ZNFE.A.Glasses.Rayban2", "Glasses.Rayban2", "FETXT.Glasses.Rayban2", kAttachmentGlasses, true, true, true},
    {"ZNFE.A.Glasses.Star", "Glasses.Star", "FETXT.Glasses.Star", kAttachmentGlasses, true, true, true},
    {"ZNFE.A.Mustache.Viking", "Mustache.Viking", "FETXT.Mustache.Viking", kAttachmentMustache, true, true, true},
    {"ZNFE.A.Mustache.Cowboy", "Mustache.Cowboy", "FETXT.Mustache.Cowboy", kAttachmentMustache, true, true, true},
    {"ZNFE.A.Mustache.Scott", "Mustache.Scott", "FETXT.Mustache.Scott", kAttachmentMustache, true, true, true},
    {"ZNFE.A.Mustache.Chinese", "Mustache.Chinese", "FETXT.Mustache.Chinese", kAttachmentMustache, true, true, true},
    {"ZNFE.A.Mustache.Curly", "Mustache.Curly", "FETXT.Mustache.Curly", kAttachmentMustache, true, true, true},
    // Gloves go on the hands, not at the hat locator: their models are hands the Grib's replace.
    {"ZNFE.A.Gloves.Bones", "Gloves.Bones", "FETXT.Gloves.Bones", kAttachmentGloves, true, true, true},
    {"ZNFE.A.Gloves.Cowboy", "Gloves.Cowboy", "FETXT.Gloves.Cowboy", kAttachmentGloves, true, true, true},
    {"ZNFE.A.Gloves.Knight", "Gloves.Knight", "FETXT.Gloves.Knight", kAttachmentGloves, true, true, true},
    {"ZNFE.A.Gloves.Pirate", "Gloves.Pirate", "FETXT.Gloves.Pirate", kAttachmentGloves, true, true, true},
    {"ZNFE.A.Gloves.Punk", "Gloves.Punk", "FETXT.Gloves.Punk", kAttachmentGloves, true, true, true},
    {"ZNFE.A.Gloves.Ringed", "Gloves.Ringed", "FETXT.Gloves.Ringed", kAttachmentGloves, true, true, true},
};

void FillGribAttachments(Bank& bank)
{
    for (const AttachmentDefault& row : kAttachmentDefaults) {
        ZNFE_GribAttachments* record = bank.AddNew<ZNFE_GribAttachments>(row.Name);
        record->m_MeshID = row.Mesh;
        record->m_FrontEndMeshID = row.Mesh;
        record->m_MeshTextNameID = row.TextName;
        record->SetType(row.Type);
        record->SetGlasses(row.Glasses);
        record->SetTash(row.Tash);
        record->SetEyebrow(row.Eyebrow);
        ZefPtr<ZNFE_AttachmentOffsets> place = New<ZNFE_AttachmentOffsets>();
        if (ZefFailed(record->m_Offsets.Append(place.Get())))
            std::fprintf(stderr, "databanks: no place for %s\n", row.Name);
    }
}

// ---------------------------------------------------------------------------------------------

struct BankRow
{
    const char* Folder;
    const char* Name;
    uint8_t Section;
    void (*Fill)(Bank&);
};

const BankRow kBanks[] = {
    {"Tweak", "Local", kDB_Local, &FillLocalMatch},
    {"Tweak", "Tweak", kDB_Tweak, &FillTweak},
    {"Tweak", "PartTwk", kDB_PartTwk, &FillParticles},
    {"Tweak", "WeapTwk", kDB_WeapTwk, &FillWeapons},
    {"Tweak", "AITwk", kDB_AITwk, &FillAiSkills},
    {"Tweak", "DefSave", kDB_SaveGame, &FillDefaultSave},
    {"Language", "English", kDB_Language, &FillEnglish},
    {"Language", "EngFE", kDB_LanguageFEOnly, &FillEnglishFrontEnd},
    {"Language", "EngLS", kDB_LanguageLevelSpecific, &FillNothing},
    {"Language", "EngLoading", kDB_LanguageLoading, &FillEnglishLoading},
    {"Tweak", "MenuTwk", kDB_MenuTwk, &FillFrontEndMenus},
    {"Tweak", "CamTwk", kDB_CamTwk, &FillCameraTweaks},
    {"Tweak", "Scripts", kDB_Scripts, &FillNothing},
    {"Tweak", "HudTwk", kDB_HudTwk, &FillHudTweaks},
    {"Tweak", "LvlSetup", kDB_LvlSetup, &FillNothing},
    {"Tweak", "Persist", kDB_Persist, &FillNothing},
    {"Tweak", "PersistNet", kDB_PersistNet, &FillNothing},
    {"Tweak", "Stats", kDB_Stats, &FillNothing},
    {"Tweak", "MenuTwkX", kDB_MenuTwkX, &FillNothing},
    {"Tweak", "MenuTwkX2", kDB_MenuTwkX2, &FillNothing},
    {"Tweak", "MenuTwkXNarl", kDB_MenuTwkXNarl, &FillNothing},
    {"Tweak", "MenuTwkXPirot", kDB_MenuTwkXPirot, &FillNothing},
    {"Tweak", "MenuTwkXInGame", kDB_MenuTwkXInGame, &FillInGameMenus},
    {"Tweak", "GribAttachments", kDB_GribAttachments, &FillGribAttachments},
    {"Tweak", "GribActing", kDB_GribActing, &FillGribActing},
    {"Tweak", "MenuTwkXNetPC", kDB_MenuTwkXNetPC, &FillNothing},
    {"Tweak", "MenuTwkXPCCommon", kDB_MenuTwkXPCCommon, &FillTeamMenus},
    {"Tweak", "MenuTwkXPCEuro", kDB_MenuTwkXPCEuro, &FillNothing},
    {"databanks", "Greenhill", kLevelBankSection, &FillGreenhill},
    {"databanks", "Strongholds", kLevelBankSection, &FillStrongholds},
    {"databanks", "RiverBoatHarbour", kLevelBankSection, &FillRiverBoatHarbour},
    {"databanks", "TutorialMoving", kLevelBankSection, &FillTutorialLevelBank},
    {"databanks", "TutorialWeapons", kLevelBankSection, &FillTutorialLevelBank},
    {"databanks", "ChallengeGallery", kLevelBankSection, &FillChallengeLevelBank},
    {"databanks", "ChallengeDash", kLevelBankSection, &FillChallengeLevelBank},
    {"databanks", "StoryLanding", kLevelBankSection, &FillStoryLandingLevelBank},
    {"databanks", "StorySupplies", kLevelBankSection, &FillStoryDayLevelBank},
    {"databanks", "StoryGate", kLevelBankSection, &FillStoryEveningLevelBank},
    {"databanks", "StoryTower", kLevelBankSection, &FillStoryEveningLevelBank},
    {"databanks", "StoryLaboratory", kLevelBankSection, &FillStoryLaboratoryLevelBank},
    {"databanks", "RandomCamelot", kLevelBankSection, &FillRandomCamelot},
    {"databanks", "RandomPrehistoric", kLevelBankSection, &FillRandomPrehistoric},
    {"databanks", "RandomArabian", kLevelBankSection, &FillRandomArabian},
    {"databanks", "RandomWildwest", kLevelBankSection, &FillRandomWildwest},
    {"databanks", "RandomBuilding", kLevelBankSection, &FillRandomBuilding},
};

// The bank id of a bank file's name ("Local", "EngFE" ...), which is the section its values get;
// the level section for a level bank (in a "databanks" folder); 0 for a name no bank has.
uint8_t SectionOfBank(const std::string& path)
{
    if (path.find("/databanks/") != std::string::npos || path.rfind("databanks/", 0) == 0)
        return kLevelBankSection;
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    for (uint32_t id = 0; id < kDB_Count; ++id)
        if (name == ZNGetDataBankName(id))
            return uint8_t(id);
    if (name == "DefSave")
        return kDB_SaveGame;
    const uint8_t languageSections[] = {kDB_Language, kDB_LanguageFEOnly, kDB_LanguageLevelSpecific,
                                        kDB_LanguageLoading};
    for (uint32_t language = 0; language < kLanguageCount; ++language)
        for (uint32_t kind = kLB_Full; kind <= kLB_Loading; ++kind)
            if (name == ZNGetLanguageBankName(language, kind))
                return languageSections[kind];
    return 0;
}

int WriteDefaultBanks(const std::string& folder)
{
    int status = 0;
    // Banks are written through a storage rooted at the output folder.
    PlatMakeFolders(folder.c_str());
    ZefPtr<XFileStorage> output(XFileStorage::Create((folder + "/").c_str()));
    ZefPublishDefaultStorage(output.Get());
    ZefPtr<XDataResourceManager> manager(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    for (const BankRow& row : kBanks) {
        PlatMakeFolders((folder + "/" + row.Folder).c_str());
        Bank bank(manager.Get(), row.Section);
        row.Fill(bank);
        FitPopUpTitles(bank);
        FitFramesToItems(bank);
        if (!bank.Save(folder, std::string(row.Folder) + "/" + row.Name + ".xml"))
            status = 2;
    }
    ZefPublishDefaultStorage(nullptr);
    return status;
}

// The whole of a file; false when it cannot be read.
bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes)
{
    XStream* opened = nullptr;
    if (ZefFailed(ZefGetDefaultStorage()->OpenStream(path.c_str(), kZefOpenRead, &opened)) || opened == nullptr)
        return false;
    ZefPtr<XStream> file;
    file.Attach(opened);
    bytes->clear();
    for (;;) {
        uint8_t chunk[64 * 1024];
        uint32_t got = 0;
        const ZefResult r = file->Read(chunk, sizeof chunk, &got);
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (r == ZEF_E_ENDOFDATA || (ZefSucceeded(r) && got == 0))
            return true;
        if (ZefFailed(r))
            return false;
    }
}

// The bank records of an XML bank, as its objects stand in the file; null when it does not read.
ZefPtr<XDataBank> ReadXmlBankRecords(const std::string& path)
{
    XStream* opened = nullptr;
    if (ZefFailed(ZefGetDefaultStorage()->OpenStream(path.c_str(), kZefOpenRead, &opened)) || opened == nullptr)
        return nullptr;
    ZefPtr<XStream> file;
    file.Attach(opened);
    ZefPtr<XXmlObjectIn> reader(static_cast<XXmlObjectIn*>(XXmlObjectIn::sClass.CreateInstance()));
    ZefObjectBase* read = nullptr;
    if (!reader || ZefFailed(reader->SetStream(file.Get())) ||
        ZefFailed(reader->ReadReference(&read, "DataResourceManagerBank")))
        return nullptr;
    ZefPtr<ZefObjectBase> root;
    root.Attach(read);
    if (!root || root->GetClass() == nullptr || !root->GetClass()->IsDerivedFrom(&XDataBank::sClass))
        return nullptr;
    return ZefPtr<XDataBank>(static_cast<XDataBank*>(root.Get()));
}

// True when two banks list the same records (class, name and flags) in the same order: a load
// adds the values of either in the same order, so they land in the same places.
bool SameRecordOrder(XDataBank* a, XDataBank* b)
{
    const MFieldSlot* const listsA[] = {&a->m_ContainerResources, &a->m_FloatResources,       &a->m_IntResources,
                                        &a->m_StringResources,    &a->m_StringTableResources, &a->m_UintResources,
                                        &a->m_VectorResources,    &a->m_ColorResources};
    const MFieldSlot* const listsB[] = {&b->m_ContainerResources, &b->m_FloatResources,       &b->m_IntResources,
                                        &b->m_StringResources,    &b->m_StringTableResources, &b->m_UintResources,
                                        &b->m_VectorResources,    &b->m_ColorResources};
    for (size_t list = 0; list < std::size(listsA); ++list) {
        const MFieldBlock* blockA = listsA[list]->GetBlock();
        const MFieldBlock* blockB = listsB[list]->GetBlock();
        if (blockA->GetCount() != blockB->GetCount())
            return false;
        auto* itemsA = reinterpret_cast<ZefObjectBase* const*>(blockA->Elements());
        auto* itemsB = reinterpret_cast<ZefObjectBase* const*>(blockB->Elements());
        for (uint32_t i = 0; i < blockA->GetCount(); ++i) {
            ZefObjectBase* x = itemsA[i];
            ZefObjectBase* y = itemsB[i];
            if (x == nullptr || y == nullptr || x->GetClass() != y->GetClass() || x->GetClass() == nullptr ||
                !x->GetClass()->IsDerivedFrom(&XResourceDetails::sClass))
                return false;
            auto* rx = static_cast<XResourceDetails*>(x);
            auto* ry = static_cast<XResourceDetails*>(y);
            if (std::strcmp(rx->m_Name.GetText(), ry->m_Name.GetText()) != 0 || rx->m_Flags != ry->m_Flags)
                return false;
        }
    }
    return true;
}

// Stamps the object file made from an XML bank with the XML's bytes, so the game reads the object
// file in its place: only when the object file lists its records as the XML does, for then both
// add the same values in the same order. An XML that lists them otherwise keeps its object file
// unstamped (the game then reads that XML itself), and says so.
bool StampObjectFile(const std::string& input, const std::string& output)
{
    ZefPtr<XDataBank> fromXml = ReadXmlBankRecords(input);
    ZefObjectBase* read = nullptr;
    if (ZefFailed(ZefLoadObject(output.c_str(), &read)))
        return false;
    ZefPtr<ZefObjectBase> fromObjectFile;
    fromObjectFile.Attach(read);
    if (!fromXml || !fromObjectFile || fromObjectFile->GetClass() == nullptr ||
        !fromObjectFile->GetClass()->IsDerivedFrom(&XDataBank::sClass) ||
        !SameRecordOrder(fromXml.Get(), static_cast<XDataBank*>(fromObjectFile.Get()))) {
        std::fprintf(stderr,
                     "databanks: %s lists its values otherwise than the object file does; the game will read "
                     "the XML itself\n",
                     input.c_str());
        return true;
    }
    std::vector<uint8_t> xml;
    std::vector<uint8_t> bytes;
    size_t body = 0;
    if (!ReadBytes(input, &xml) || !ReadBytes(output, &bytes) ||
        ZefCheckChecksumTrailer(bytes.data(), bytes.size(), &body) != ZefChecksumCheck::Intact)
        return false;
    bytes.resize(body);
    ZefAppendSourceStamp(&bytes, ZefMakeSourceStamp(xml.data(), xml.size()));
    ZefAppendChecksumTrailer(&bytes);
    return ZefSucceeded(ZefSaveFileAtomically(output.c_str(), bytes.data(), bytes.size(), "databanks"));
}

int ConvertBank(const std::string& input, const std::string& output)
{
    ZefPtr<XFileStorage> files(XFileStorage::CreateForGivenPaths());
    ZefPublishDefaultStorage(files.Get());
    ZefPtr<XDataResourceManager> manager(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    const uint8_t section = SectionOfBank(input);
    int status = 0;
    if (ZefFailed(manager->LoadBank(input.c_str(), section, kADR_XmlFormat | kADR_Overwrite)) ||
        manager->GetLoadStatus() != kDBL_Ok) {
        std::fprintf(stderr, "databanks: %s is not a bank the game reads cleanly:\n%s\n", input.c_str(),
                     manager->GetLoadReport());
        status = 2;
    } else if (ZefFailed(manager->SaveBank(output.c_str(), section, kADR_BinaryFormat)) ||
               !StampObjectFile(input, output)) {
        std::fprintf(stderr, "databanks: cannot write %s\n", output.c_str());
        status = 2;
    }
    manager.Reset();
    ZefPublishDefaultStorage(nullptr);
    return status;
}

// A level bank of the theme, as the build makes it for a level described by one line: the
// theme's look by day, on Greenhill's materials (which the generated levels use).
int WriteLevelBank(const std::string& theme, const std::string& output)
{
    if (!IsLandName(kLandThemeNames, theme)) {
        std::fprintf(stderr, "databanks: no theme %.64s\n", theme.c_str());
        return 1;
    }
    ZefPtr<XFileStorage> files(XFileStorage::CreateForGivenPaths());
    ZefPublishDefaultStorage(files.Get());
    ZefPtr<XDataResourceManager> manager(
        static_cast<XDataResourceManager*>(ZefCreateObject<XDataResourceManager>(XDataResourceManager::sClass)));
    Bank bank(manager.Get(), kLevelBankSection);
    bank.Add("Databank.Theme", theme.c_str());
    bank.Add("Databank.TimeOfDay", "DAY");
    bank.Add("Databank.MaterialFile", "Maps/Greenhill.mat");
    const int status = bank.SaveObjectFile(output) ? 0 : 2;
    manager.Reset();
    ZefPublishDefaultStorage(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    const bool convert = argc == 4 && std::string(argv[1]) == "--zef";
    const bool levelBank = argc == 4 && std::string(argv[1]) == "--level-bank";
    // A folder never starts with '-' here: "--help" and mistyped options get the usage, not a folder.
    if ((argc != 2 || argv[1][0] == '-') && !convert && !levelBank) {
        std::fprintf(stderr, "usage: databanks <folder>\n       databanks --zef <in.xml> <out.zef>\n"
                             "       databanks --level-bank <theme> <out.zef>\n");
        return 1;
    }
    ZefSetErrorReportHook([](const char* text, void*) { std::fprintf(stderr, "databanks: %s", text); }, nullptr);
    if (ZefFailed(ZefStartup())) {
        std::fprintf(stderr, "databanks: the engine did not start\n");
        return 2;
    }
    const int status = convert     ? ConvertBank(argv[2], argv[3])
                       : levelBank ? WriteLevelBank(argv[2], argv[3])
                                   : WriteDefaultBanks(argv[1]);
    // Shut-down goes on through every step whatever one answers.
    (void)ZefStorageCleanup();
    (void)ZefGetCore()->ReleaseAllServices();
    (void)ZefShutdown();
    return status;
}
