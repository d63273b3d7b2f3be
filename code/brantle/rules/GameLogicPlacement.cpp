// The rule service's requests that put objects into the world: mines, oil drums, the mine
// factory and telepads at the level's spawn points or at random free places, crates (scripted,
// random, showers, health drops), triggers, explosions described by data values and the statues
// of the statue-defence game. Random choices draw from the logic random generator in a fixed
// order, so every machine of a network game places the same objects.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/SchemeData.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/OilDrumLogicEntity.h"
#include "code/brantle/rules/TriggerLogicEntity.h"
#include "code/brantle/rules/WorldLand.h"
#include "code/brantle/rules/WorldObjectSupport.h"
#include "code/brantle/weapons/MineFactoryLogicEntity.h"
#include "code/brantle/weapons/ParabolicPayloadLogicEntity.h"
#include "code/brantle/weapons/TelepadLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// OnCreateTeamStatues broadcasts these two names around its crate values: the reset first, the
// creation once the values are set.
MessageNameHandle sResetCrateParameters("GameLogic.ResetCrateParameters", MessageNameHandle::kStatic);
MessageNameHandle sCreateCrate("GameLogic.CreateCrate", MessageNameHandle::kStatic);

// A failed lookup, an absent record and a record of another class all come back as null, so a
// caller has one case to test. The class check has to stay ahead of the static_cast, because the
// data container is found by name alone and may be of another type.
template <class Record> Record* FindRecord(const char* name)
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer(name, &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&Record::sClass))
        return nullptr;
    return static_cast<Record*>(record);
}

// The spawn point of a request's name; a missing point is logged and nothing is placed (a place
// never set would put the object at an arbitrary spot).
bool RequestSpawnPoint(const char* what, const char* name, XVector3* position)
{
    // The null test comes first, so a data value that was never read can be passed straight in.
    // After false the caller must not use the position.
    if (name != nullptr && ZNFindSpawnLocation(name, position))
        return true;
    ZefReportErrorF("GameLogicService: no spawn point '%s' for %s; nothing placed\n", name != nullptr ? name : "",
                    what);
    return false;
}

} // namespace

SchemeData* GameLogicService::FindSchemeData()
{
    return FindRecord<SchemeData>("GM.SchemeData");
}

// Tries up to kSpawnTries random columns of the land. Each try drops a point from the top of the
// bounds, needs a contact above the water and then needs a free sphere of the given radius at the
// contact plus offset. On success the position handed back is the start of the drop, at the top of
// the bounds; contact and offset serve only the test. After false it may hold the last rejected
// column, so callers place nothing.
bool GameLogicService::FindRandomSpawnPosition(XVector3* position, float radius, const XVector3& offset)
{
    WorldLand& land = GetWorldLand();
    XVector3 minimum, maximum;
    land.GetBounds(&minimum, &maximum);
    float water = -1.0e6f;
    // A level that is not a number would make the later height comparison false for every contact
    // and so let all of them through, and an infinite one would reject every contact. Both are
    // treated like a missing value: a level far below the land.
    if (ZefFailed(ZNGetDataFloat("Water.Level", &water)) || !std::isfinite(water))
        water = -1.0e6f;
    CollisionObjectHandle sphere;
    sphere.Create();
    sphere.SetRadius(radius);
    sphere.SetQueryMask(0xFFFFFFFFu);
    // The sweep covers the land's height in 1000 steps: its cost follows the distance.
    const XVector3 velocity{0.0f, (maximum.y - minimum.y) / -1000.0f, 0.0f};
    bool found = false;
    for (uint32_t attempt = 0; attempt < kSpawnTries && !found; ++attempt) {
        // Each try uses exactly two numbers, x first and z second. They are drawn in separate
        // statements so the order stays fixed; swapping them would move every object placed this
        // way. With x bounds of -100 and 300, a first draw of 0.25 gives x = 0.
        const float u1 = ZefLogicRandomFloat();
        const float u2 = ZefLogicRandomFloat();
        *position =
            XVector3{minimum.x + u1 * (maximum.x - minimum.x), maximum.y, minimum.z + u2 * (maximum.z - minimum.z)};
        WorldLandContact contact;
        // With bounds from y 0 to y 500 the velocity is -0.5 a step, so 1000 steps just reach the
        // bottom. A column without land, or with its contact at or below the water level, costs
        // one try and leads to two new draws.
        if (!land.Sweep(*position, velocity, XVector3{0.0f, 0.0f, 0.0f}, 1000, &contact) || contact.Point.y <= water)
            continue;
        sphere.SetPosition(contact.Point + offset);
        sphere.BeginOverlapQuery();
        // The first result already decides: no object at all means the place is free. The query is
        // ended on both outcomes before the next try begins another one with the same sphere.
        found = CollisionObjectHandle::NextQueryResult() == kNoCollisionObject;
        CollisionObjectHandle::EndQuery();
    }
    // The loop ends through its condition and never returns from inside, so the one sphere made
    // for all tries is released on success and on failure.
    sphere.Release();
    return found;
}

// Adds the task as a child of this service and, if a list is given, records its id there. Failure
// is only logged, not returned, so a caller that must know looks the id up in the task manager and
// compares the pointer, as CreateMineFactory and CreateTelepad do. Callers hold their own
// reference during the call, which lets them still ask the object for its id afterwards.
void GameLogicService::AddWorldObject(BaseTask* task, std::vector<TaskId>* list)
{
    TaskManager* tasks = ZefGetTaskManager();
    const TaskId id = tasks != nullptr ? tasks->AddTask(task, GetTaskId()) : kNoTask;
    if (id == kNoTask) {
        ZefReportErrorF("GameLogicService: no room for a %s\n", task->GetTaskClassName());
        return;
    }
    // A crate or trigger that ended during its own start is gone already (its deletion came first).
    if (list != nullptr && tasks->GetTask(id) == task)
        list->push_back(id);
}

// Creates a task from its class name, so this code needs no header for the flood and bomber
// classes. An unknown name or a class that is no task gives null; the derivation check must come
// before the cast.
BaseTask* GameLogicService::AddWorldObjectByClassName(const char* className)
{
    ZefClass* cls = ZefFindClassByName(className);
    if (cls == nullptr || !cls->IsDerivedFrom(&BaseTask::sClass))
        return nullptr;
    ZefPtr<BaseTask> task(static_cast<BaseTask*>(cls->CreateInstance()));
    if (!task)
        return nullptr;
    AddWorldObject(task.Get(), nullptr);
    return task.Get();
}

// Can be called repeatedly: a new flood entity is made only if the remembered one is no longer in
// the task manager. The stored id alone proves nothing, since the task may have ended since.
void GameLogicService::AddFloodEntity()
{
    TaskManager* tasks = ZefGetTaskManager();
    if (m_idCrateFlood != kNoTask && tasks != nullptr && tasks->GetTask(m_idCrateFlood) != nullptr)
        return; // the one that listens already
    const BaseTask* flood = AddWorldObjectByClassName("FloodLogicEntity");
    m_idCrateFlood = flood != nullptr ? flood->GetTaskId() : kNoTask;
}

void GameLogicService::CreateMine(const XVector3& position)
{
    DrawLoggedRandom(__FILE__, __LINE__, "GameLogicService::CreateMine");
    AddMine(position, position, XVector3{0.0f, 0.0f, 0.0f}, false);
}

// Differs from CreateMine in that it makes no DrawLoggedRandom call, and the mine starts moving,
// with its graphic allowed to begin away from its position.
void GameLogicService::CreateFactoryMine(const XVector3& position, const XVector3& graphicPosition,
                                         const XVector3& velocity)
{
    AddMine(position, graphicPosition, velocity, true);
}

// Shared by level mines and factory mines. Everything is set on the mine before it is handed to
// the task manager, and "Mine.Id" is written only after that worked. The random draws come in the
// order dud, then fuse; without landmine properties the method leaves before either.
void GameLogicService::AddMine(const XVector3& position, const XVector3& graphicPosition, const XVector3& velocity,
                               bool fromFactory)
{
    ZefPtr<ParabolicPayloadLogicEntity> mine(
        static_cast<ParabolicPayloadLogicEntity*>(ParabolicPayloadLogicEntity::sClass.CreateInstance()));
    if (!mine->SetWeaponProperties("kWeaponLandmine")) {
        ZefReportError("GameLogicService: no landmine properties; no mine placed\n");
        return;
    }
    mine->SetPosition(position);
    if (fromFactory) {
        mine->SetVelocity(velocity);
        // The offset leads from the mine to where its graphic starts: a graphic at height 12 over
        // a mine at height 10 gives an offset of 2 upwards.
        mine->SetInitialOffset(graphicPosition - position);
        mine->SetPlacedOnLand(false);
        mine->SetBounceMax(true);
    } else {
        // A missing value leaves 0, so such a mine counts as already lying on the land.
        int32_t midAir = 0;
        (void)ZNGetDataInt("Mine.StartsMidAir", &midAir);
        mine->SetPlacedOnLand(midAir == 0);
    }
    const GribPotContainer* gribPot = FindRecord<GribPotContainer>("GribPot");
    // When the record asks for a mine every turn, the dud draw is skipped altogether, which shifts
    // every later random number by one. All machines must therefore agree on this setting. A
    // missing record counts as not set. A missing probability leaves 0, which a draw of zero or
    // more never falls below.
    if (gribPot == nullptr || !gribPot->m_SpawnMineEveryTurn) {
        float dud = 0.0f;
        (void)ZNGetDataFloat("Mine.DudProbability", &dud);
        mine->SetDud(ZefLogicRandomFloat() < dud);
    }
    int32_t minFuse = 0, maxFuse = 0;
    (void)ZNGetDataInt("Mine.MinFuse", &minFuse);
    (void)ZNGetDataInt("Mine.MaxFuse", &maxFuse);
    const int32_t fuse = MineFuse(minFuse, maxFuse, ZefLogicRandomFloat());
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogInt(__FILE__, __LINE__, "  uFuseTime = ", fuse, true);
    mine->SetLifeTime(fuse);
    TaskManager* tasks = ZefGetTaskManager();
    const TaskId id = tasks != nullptr ? tasks->AddTask(mine.Get(), GetTaskId()) : kNoTask;
    if (id == kNoTask) {
        ZefReportError("GameLogicService: no room for a mine\n");
        return;
    }
    (void)ZNSetDataInt("Mine.Id", int32_t(id)); // the script's answer; absent outside a match
}

// Picks a fuse between the two limits: 1000 and 5000 with u = 0.5 give a span of 4000, a part of
// 2000 and a fuse of 3000. u must lie between 0 and 1, so that the part never exceeds the span and
// fits the conversion back to 32 bits. The product uses double because a float cannot hold every
// 32-bit span exactly, and the sum is unsigned because signed overflow would be undefined.
int32_t GameLogicService::MineFuse(int32_t minFuse, int32_t maxFuse, float u)
{
    // The span taken as unsigned, as the stored levels expect; the product is kept in range.
    const uint32_t span = uint32_t(maxFuse) - uint32_t(minFuse);
    const double part = double(span) * double(u);
    return int32_t(uint32_t(minFuse) + uint32_t(part));
}

void GameLogicService::CreateOildrum(const XVector3& position)
{
    DrawLoggedRandom(__FILE__, __LINE__, "GameLogicService::CreateOildrum");
    ZefPtr<OilDrumLogicEntity> drum(static_cast<OilDrumLogicEntity*>(OilDrumLogicEntity::sClass.CreateInstance()));
    drum->SetPosition(position);
    // The id is read only after the drum was added, since adding is what assigns it.
    AddWorldObject(drum.Get(), &m_aOilDrums);
    (void)ZNSetDataInt("OilDrum.TaskId", int32_t(drum->GetTaskId())); // the script's answer
}

// Walks the spawn points in list order and compares names exactly; points with other names are
// passed over. The order matters, because creating a mine draws random numbers, so a reordered
// list would give the same mines other fuses.
void GameLogicService::PlaceObjects()
{
    DrawLoggedRandom(__FILE__, __LINE__, "GameLogicService::PlaceObjects");
    for (const WorldSpawnPoint& point : GetWorldLand().ListSpawnPoints()) {
        if (point.Name == "mine")
            CreateMine(point.Position);
        else if (point.Name == "oildrum")
            CreateOildrum(point.Position);
        else if (point.Name == "minefactory")
            CreateMineFactory(point.Position);
        else if (point.Name == "telepad")
            CreateTelepad(point.Position, 0, false);
    }
}

void GameLogicService::OnPlaceObjects(TaskMessage*)
{
    PlaceObjects();
}

void GameLogicService::OnPlaceMine(TaskMessage* message)
{
    const char* name = ZefMessageTextEmptyIfNull(message);
    if (name == nullptr)
        return; // another kind of record: refused
    XVector3 position;
    if (RequestSpawnPoint("a mine", name, &position))
        CreateMine(position);
}

void GameLogicService::OnPlaceOilDrum(TaskMessage* message)
{
    const char* name = ZefMessageTextEmptyIfNull(message);
    if (name == nullptr)
        return; // another kind of record: refused
    XVector3 position;
    if (RequestSpawnPoint("an oil drum", name, &position))
        CreateOildrum(position);
}

void GameLogicService::OnCreateRandomMine(TaskMessage*)
{
    // The free sphere is the arming radius plus 5, so an arming radius of 30 asks for 35 units
    // clear around the mine's centre, which lies one mine radius above the contact. If no free
    // place turns up, nothing is placed and nothing is logged.
    const PayloadWeaponPropertiesContainer* mine = FindRecord<PayloadWeaponPropertiesContainer>("kWeaponLandmine");
    const float radius = mine != nullptr ? mine->m_ArmingRadius + 5.0f : 5.0f;
    const float lift = mine != nullptr ? mine->m_Radius : 0.0f;
    XVector3 position;
    if (FindRandomSpawnPosition(&position, radius, XVector3{0.0f, lift, 0.0f}))
        CreateMine(position);
}

void GameLogicService::OnCreateRandomOildrum(TaskMessage*)
{
    XVector3 position;
    // The sphere of 14 sits 9 above the contact, so it reaches from 5 below that point to 23 above
    // it.
    if (FindRandomSpawnPosition(&position, 14.0f, XVector3{0.0f, 9.0f, 0.0f}))
        CreateOildrum(position);
}

void GameLogicService::OnCreateRandMineFactory(TaskMessage*)
{
    XVector3 position;
    // A radius of 45 lifted by 40 again reaches 5 below the contact, but 85 above it, which keeps
    // far more room free than a drum needs.
    if (FindRandomSpawnPosition(&position, 45.0f, XVector3{0.0f, 40.0f, 0.0f})) {
        CreateMineFactory(position);
    }
}

uint32_t GameLogicService::GetTelepadCount() const
{
    return TelepadLogicEntity::GetPadCount();
}

BaseTask* GameLogicService::GetTelepad(uint32_t index) const
{
    return TelepadLogicEntity::GetPad(index);
}

void GameLogicService::CreateMineFactory(const XVector3& position)
{
    DrawLoggedRandom(__FILE__, __LINE__, "GameLogicService::CreateMineFactory");
    ZefPtr<MineFactoryLogicEntity> factory(
        static_cast<MineFactoryLogicEntity*>(MineFactoryLogicEntity::sClass.CreateInstance()));
    factory->SetPosition(position);
    AddWorldObject(factory.Get(), nullptr);
    TaskManager* tasks = ZefGetTaskManager();
    // The id is stored only if the factory is really running. A factory that found no room or
    // ended during its start leaves the earlier one as the target of OnStartMineFactory.
    if (tasks != nullptr && tasks->GetTask(factory->GetTaskId()) == factory.Get())
        m_idMineFactory = factory->GetTaskId(); // the latest factory is the one the rules start
}

// Setup has to come before the pad is added, because adding may run the pad's start, and the state
// read afterwards tells whether that start found a place.
void GameLogicService::CreateTelepad(const XVector3& position, int32_t group, bool fixed)
{
    DrawLoggedRandom(__FILE__, __LINE__, "GameLogicService::CreateTelepad");
    ZefPtr<TelepadLogicEntity> pad(static_cast<TelepadLogicEntity*>(TelepadLogicEntity::sClass.CreateInstance()));
    pad->Setup(position, group, fixed);
    AddWorldObject(pad.Get(), nullptr);
    TaskManager* tasks = ZefGetTaskManager();
    if (tasks == nullptr || tasks->GetTask(pad->GetTaskId()) != pad.Get())
        return; // no room for it, or it ended during its start
    if (pad->GetState() == TelepadLogicEntity::kDead) {
        tasks->RemoveTask(pad->GetTaskId()); // no place found: the pad goes before anyone sees it
        return;
    }
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "Created telepad, num telepads=" << GetTelepadCount() << "\n";
}

void GameLogicService::OnCreateRandomTelepad(TaskMessage*)
{
    CreateTelepad(XVector3{0.0f, 0.0f, 0.0f}, 0, false);
}

void GameLogicService::OnCreateTelepad(TaskMessage*)
{
    const char* name = nullptr;
    int32_t group = 0;
    (void)ZNGetDataString("Telepad.Location", &name); // no name: the spawn point is not found below
    (void)ZNGetDataInt("Telepad.Group", &group);      // no group value: group 0
    XVector3 position;
    if (RequestSpawnPoint("a telepad", name, &position))
        CreateTelepad(position, group, true);
}

// Uses the level's telepad points if there are any, and otherwise asks for four unfixed pads. The
// flag records that a point exists, not that its pad survived, so a level whose only point fails
// gets no replacements.
void GameLogicService::OnPlaceTelepads(TaskMessage*)
{
    bool any = false;
    for (const WorldSpawnPoint& point : GetWorldLand().ListSpawnPoints()) {
        if (point.Name == "telepad") {
            CreateTelepad(point.Position, 0, true);
            any = true;
        }
    }
    for (int i = 0; i < 4 && !any; ++i)
        CreateTelepad(XVector3{0.0f, 0.0f, 0.0f}, 0, false);
}

void GameLogicService::OnStartMineFactory(TaskMessage*)
{
    TaskManager* tasks = ZefGetTaskManager();
    // No task manager, no factory yet, a factory that has ended and an id that belongs to another
    // kind of task all become null here, and the request then does nothing.
    auto* factory = dynamic_cast<MineFactoryLogicEntity*>(
        tasks != nullptr && m_idMineFactory != kNoTask ? tasks->GetTask(m_idMineFactory) : nullptr);
    if (factory != nullptr)
        factory->StartProduction();
}

// Takes no arguments: the crate is described by the "Crate." data values, so a caller sets them
// before this call. At kMostCrates the request is dropped, and only the first refusal in a row is
// logged; the next accepted crate arms the message again.
void GameLogicService::CreateCrate()
{
    if (m_aCrates.size() >= kMostCrates) {
        if (!m_bCrateRefusalLogged)
            ZefReportErrorF("GameLogicService: refused a crate; %u crates at once is the most\n", kMostCrates);
        m_bCrateRefusalLogged = true;
        return;
    }
    m_bCrateRefusalLogged = false;
    ZefPtr<CrateLogicEntity> crate(static_cast<CrateLogicEntity*>(CrateLogicEntity::sClass.CreateInstance()));
    AddWorldObject(crate.Get(), &m_aCrates);
}

// The data values outlive the crate they were set for. A request that sets only a few of them
// would otherwise inherit the rest from the crate before, which is why the creators in this code
// reset first and then override.
void GameLogicService::ResetCrateParameters()
{
    static const std::pair<const char*, int32_t> kInts[] = {
        {"Crate.NumContents", 1},       {"Crate.Index", -1},           {"Crate.LifetimeTurns", -1},
        {"Crate.GroundSnap", 0},        {"Crate.Parachute", 1},        {"Crate.Gravity", 1},
        {"Crate.TeamDestructible", -1}, {"Crate.TeamCollectable", -1}, {"Crate.UXB", 0},
        {"Crate.Hitpoints", 25},        {"Crate.Pushable", 1},         {"Crate.DelayMillisec", 0},
        {"Crate.Showered", 0},          {"Crate.RandomSpawnPos", 0},   {"Crate.CanDropFromChute", 1},
        {"Crate.WaitTillLanded", 1},    {"Crate.TrackCam", 1},         {"Crate.AddToGribInventory", 0},
    };
    for (const auto& [name, value] : kInts)
        (void)ZNSetDataInt(name, value); // a data bank without the value: the crate keeps its own default
    (void)ZNSetDataFloat("Crate.LifetimeSec", -1.0f);
    (void)ZNSetDataFloat("Crate.FallSpeed", 0.0f);
    (void)ZNSetDataFloat("Crate.Scale", 1.0f);
    (void)ZNSetDataString("Crate.Type", "Weapon");
    (void)ZNSetDataString("Crate.Contents", "kWeaponSuperSheep");
    (void)ZNSetDataString("Crate.Spawn", "CrateSpawn");
    (void)ZNSetDataString("Crate.CustomGraphic", "");
}

// The trigger counterpart of ResetCrateParameters. OnCreateTrigger sets no values itself, so
// whatever stands in the "Trigger." values when it runs describes the new trigger.
void GameLogicService::ResetTriggerParameters()
{
    (void)ZNSetDataString("Trigger.Spawn", "TriggerSpawn");
    (void)ZNSetDataFloat("Trigger.Radius", 1.0f);
    static const std::pair<const char*, int32_t> kInts[] = {
        {"Trigger.Index", -1},
        {"Trigger.HitPoints", 1},
        {"Trigger.TeamDestroy", -1},
        {"Trigger.TeamCollect", -1},
        {"Trigger.GribCollect", -1},
        {"Trigger.SheepCollect", 2000},
        {"Trigger.PayloadCollect", 2000},
        {"Trigger.GirderCollect", 0},
        {"Trigger.AffectsAI", 0},
    };
    for (const auto& [name, value] : kInts)
        (void)ZNSetDataInt(name, value); // a data bank without the value: the trigger keeps its default
}

// Counts each team once, as soon as one active grib of it would outlive its pending damage: energy
// 30 with 30 pending does not count, 31 with 30 does. The team index addresses the array directly
// and has to stay within 0 to 255.
int32_t GameLogicService::CountLivingTeams() const
{
    bool alive[256] = {};
    int32_t teams = 0;
    for (int32_t slot = 0; slot < kGribSlotCount; ++slot) {
        const GribDataContainer* grib = ZNGetGribData(slot);
        if (grib == nullptr || !grib->m_Active || int32_t(grib->m_Energy) <= grib->m_DamagePending)
            continue;
        if (!alive[grib->m_TeamIndex]) {
            alive[grib->m_TeamIndex] = true;
            ++teams;
        }
    }
    return teams;
}

// Rebuilds the chance table from the scheme, checks that a crate may drop, picks a kind and its
// contents, writes both as data values and calls CreateCrate. A missing scheme, a full list, fewer
// than two living teams or an empty pick leads to the no-drop activity at the end instead. A
// missing "MaxRandomCrates" leaves the limit at 0, so nothing drops.
void GameLogicService::CreateRandomCrate(uint32_t delayMs, bool showered, bool trackCamera)
{
    SchemeData* scheme = FindSchemeData();
    m_CrateChances.Rebuild(scheme);
    int32_t most = 0;
    (void)ZNGetDataInt("MaxRandomCrates", &most);
    bool dropped = false;
    if (scheme != nullptr && int64_t(m_aCrates.size()) < int64_t(most) && CountLivingTeams() >= 2) {
        if (ZNNetworkLog* log = ZNGetNetworkLog())
            log->Log(__FILE__, __LINE__, "GameLogicService::CreateRandomCrate");
        // Must come before the overrides that follow, or it would wipe them. The delay is capped
        // before it becomes signed: 3000000000 is stored as 2147483647 and not as a negative
        // number.
        ResetCrateParameters();
        (void)ZNSetDataInt("Crate.Parachute", 0);
        (void)ZNSetDataInt("Crate.RandomSpawnPos", 1);
        (void)ZNSetDataInt("Crate.DelayMillisec", int32_t(std::min<uint32_t>(delayMs, INT32_MAX)));
        (void)ZNSetDataInt("Crate.TrackCam", trackCamera ? 1 : 0);
        // Zero means no weapon was picked. For the weapon, utility and mystery kinds this leaves
        // the type null and cancels the crate, while health sets a type with contents still at
        // zero and carries its amount in "Crate.NumContents".
        uint32_t contents = 0;
        const char* type = nullptr;
        switch (CrateChanceTable::PickKind(scheme->m_HealthChance, scheme->m_WeaponChance, scheme->m_UtilityChance,
                                           scheme->m_MysteryChance)) {
        case RandomCrateKind::Health: {
            int32_t health = 25;
            (void)ZNGetDataInt("Crate.HealthInCrates", &health);
            (void)ZNSetDataInt("Crate.NumContents", health);
            type = "health";
            break;
        }
        case RandomCrateKind::Weapon:
            contents = m_CrateChances.PickWeapon();
            type = contents != 0 ? "weapon" : nullptr;
            break;
        case RandomCrateKind::Utility:
            contents = m_CrateChances.PickUtility();
            type = contents != 0 ? "utility" : nullptr;
            break;
        case RandomCrateKind::Mystery:
            contents = m_CrateChances.PickMystery();
            type = contents != 0 ? "mystery" : nullptr;
            break;
        case RandomCrateKind::None:
            break;
        }
        if (type != nullptr) {
            (void)ZNSetDataString("Crate.Type", type);
            if (contents != 0)
                (void)ZNSetDataString("Crate.Contents", ZnWeaponName(contents));
            if (showered)
                (void)ZNSetDataInt("Crate.Showered", 1);
            CreateCrate();
            dropped = true;
        }
        // Runs even if no kind was picked, so the random settings, such as the missing parachute,
        // do not reach the next scripted crate.
        ResetCrateParameters();
    }
    if (!dropped)
        (void)ZNRegisterActiveObject("Random Crate - No Drop", __FILE__, __LINE__, &m_hNoDropActivity);
}

// Shares the limit of the random crates, and the list it checks also holds scripted crates, so
// those can use up the room. At or above the limit the request ends silently.
void GameLogicService::CreateHealthCrateAt(const XVector3& position)
{
    int32_t most = 0;
    (void)ZNGetDataInt("MaxRandomCrates", &most);
    if (int64_t(m_aCrates.size()) >= int64_t(most))
        return;
    ResetCrateParameters();
    int32_t health = 25;
    (void)ZNGetDataInt("Crate.HealthInCrates", &health);
    (void)ZNSetDataInt("Crate.NumContents", health);
    (void)ZNSetDataString("Crate.Type", "Health");
    (void)ZNSetDataInt("Crate.Parachute", 1);
    (void)ZNSetDataInt("Crate.RandomSpawnPos", 2);
    (void)ZNSetDataVector("Crate.ExplicitSpawnPos", position);
    CreateCrate();
}

void GameLogicService::OnCreateCrate(TaskMessage*)
{
    CreateCrate();
}

void GameLogicService::OnResetCrateParameters(TaskMessage*)
{
    ResetCrateParameters();
}

// The flag is set before the drops and lets OnCrateCollected replace showered crates. Each crate
// passes the checks of CreateRandomCrate, so fewer than kShowerCrates may arrive; only the first
// one asks for the camera.
void GameLogicService::OnCrateShower(TaskMessage*)
{
    m_bCrateShowerActive = true;
    for (uint32_t i = 0; i < kShowerCrates; ++i)
        CreateRandomCrate(0, true, i == 0);
}

void GameLogicService::OnDropRandomCrate(TaskMessage*)
{
    // The result of this call is not used. The number that decides is read from "AllianceCount"
    // just after it, so the call must stay first.
    GetWeaponWorld().CountActiveAlliances();
    int32_t alliances = 0;
    (void)ZNGetDataInt("AllianceCount", &alliances);
    if (alliances < 2)
        return;
    const SchemeData* scheme = FindSchemeData();
    const int32_t chance = scheme != nullptr ? scheme->m_RandomCrateChancePerTurn : 0;
    // A chance of 25 lets the remainders 0 to 24 through; 0 or less never drops and 100 or more
    // always passes. The draw is made even without a scheme, so a missing one does not shift the
    // random sequence. The wider signed type keeps a negative chance from turning into a huge
    // unsigned number.
    if (int64_t(ZefLogicRandom() % 100) < int64_t(chance))
        CreateRandomCrate(0, false, true);
}

// Replaces a collected shower crate with a new showered one, without moving the camera. A random
// drop ends by resetting "Crate.Showered" to 0, so a 1 found here was written after it.
void GameLogicService::OnCrateCollected(TaskMessage*)
{
    int32_t showered = 0;
    (void)ZNGetDataInt("Crate.Showered", &showered);
    if (m_bCrateShowerActive && showered == 1)
        CreateRandomCrate(0, true, false);
}

void GameLogicService::OnCreateTrigger(TaskMessage*)
{
    ZefPtr<TriggerLogicEntity> trigger(static_cast<TriggerLogicEntity*>(TriggerLogicEntity::sClass.CreateInstance()));
    AddWorldObject(trigger.Get(), &m_aTriggers);
}

void GameLogicService::OnResetTriggerParams(TaskMessage*)
{
    ResetTriggerParameters();
}

void GameLogicService::OnCreateAirstrike(TaskMessage*)
{
    const char* target = nullptr;
    XVector3 point;
    (void)ZNGetDataString("Airstrike.TargetEntity", &target); // no value: reported as a missing point below
    if (!RequestSpawnPoint("an airstrike", target, &point))
        return;
    // The angle turns in the horizontal plane: 0 gives the direction (1, 0, 0), a quarter turn
    // gives (0, 0, 1). A missing value leaves 0.
    float angle = 0.0f;
    (void)ZNGetDataFloat("Airstrike.Direction.Radians", &angle);
    (void)ZNSetDataVector("Airstrike.TargetPoint", point);
    (void)ZNSetDataVector("Airstrike.Direction", XVector3{ZefDetCos(angle), 0.0f, ZefDetSin(angle)});
    (void)ZNSetDataVector("Airstrike.UpVector", XVector3{0.0f, 1.0f, 0.0f});
    // The bomber reads its target from these values and its properties from
    // "Airstrike.WeaponProperties" when it is built in.
    (void)AddWorldObjectByClassName("BomberLogicEntity");
}

void GameLogicService::OnExplosionConstruct(TaskMessage*)
{
    const char* name = nullptr;
    XVector3 centre;
    (void)ZNGetDataString("Explosion.DetailObject", &name); // no value: reported as a missing point below
    if (!RequestSpawnPoint("an explosion", name, &centre))
        return;
    // A missing magnitude or radius reads as 0, so a script has to set only the effects it wants.
    auto value = [](const char* valueName) { return ReadWorldFloat(valueName, 0.0f); };
    const float lift = value("Explosion.ImpulseOffset");
    std::string effect = ReadWorldText("Explosion.ParticleEffect", "");
    if (effect.empty())
        effect = "ZNP_ExplosionX_Med";
    GetWorldPresentation().CreateEffect(effect.c_str(), centre);
    // The second point is the centre raised by the impulse offset: a centre at height 100 with an
    // offset of 20 gives 120. The particle effect stays at the unraised centre.
    ExplosionMessage explosion(centre, centre + XVector3{0.0f, lift, 0.0f}, XVector3{0.0f, 0.0f, 0.0f},
                               value("Explosion.GribDamageMagnitude"), value("Explosion.ImpulseMagnitude"),
                               value("Explosion.GribDamageRadius"), value("Explosion.LandDamageRadius"),
                               value("Explosion.ImpulseRadius"), 1000, 0, 0);
    (void)MessageRegistrationService::SendMessage(&explosion); // nobody listening is no failure
}

void GameLogicService::OnCreateTeamStatues(TaskMessage* message)
{
    const auto* record = ZefMessageAs<IntMessage>(message);
    if (record == nullptr)
        return;
    const int32_t team = record->GetValue();
    uint32_t numbers[3];
    uint32_t drawn = 0;
    // Three different numbers 0-9; a repeat is drawn again (bounded: the generator would need
    // an absurd run of repeats to reach the limit, and then the statues are fewer).
    for (uint32_t draws = 0; drawn < 3 && draws < 1000; ++draws) {
        const uint32_t n = ZefLogicRandom() % 10;
        // Only the part filled so far is searched, since the rest of the array is not initialised.
        // Draws of 7, 7, 2 and 5 give the numbers 7, 2 and 5 after four draws.
        if (std::find(numbers, numbers + drawn, n) == numbers + drawn)
            numbers[drawn++] = n;
    }
    for (uint32_t i = 0; i < drawn; ++i) {
        // Every statue starts from reset values, so the reset has to precede the settings below
        // and the creation has to follow them.
        ZNBroadcastMessage<TaskMessage>(sResetCrateParameters);
        char spawn[48];
        // Drawn numbers start at 0 but the spawn names at 1: a draw of 3 for team 2 gives "STATUE
        // SPAWN 4_2". The longest possible name has 27 characters, so the buffer is never cut
        // short.
        std::snprintf(spawn, sizeof(spawn), "STATUE SPAWN %d_%d", int(numbers[i] + 1), int(team));
        (void)ZNSetDataString("Crate.Type", "Custom");
        (void)ZNSetDataString("Crate.Spawn", spawn);
        (void)ZNSetDataInt("Crate.Index", team);
        (void)ZNSetDataString("Crate.CustomGraphic", "Statue");
        (void)ZNSetDataInt("Crate.TeamCollectable", 99);
        (void)ZNSetDataInt("Crate.GroundSnap", 1);
        (void)ZNSetDataInt("Crate.IsStatue", 1);
        (void)ZNSetDataFloat("Crate.Scale", 2.0f);
        ZNBroadcastMessage<TaskMessage>(sCreateCrate);
    }
    (void)ZNSetDataFloat("Crate.Scale", 1.0f);
}

// Places a new mine where the last deleted payload was, but only strictly above the water, the
// same limit FindRandomSpawnPosition applies. Without a stored position nothing happens; without a
// water level nearly any height passes.
void GameLogicService::OnRespawnMine(TaskMessage*)
{
    XVector3 last;
    float water = -1.0e6f;
    (void)ZNGetDataFloat("Water.Level", &water);
    if (ZefSucceeded(ZNGetDataVector("Payload.Deleted.LastPosition", &last)) && last.y > water)
        CreateMine(last);
}
