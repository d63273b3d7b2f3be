/*
 * Owns the sixteen Grib slots of a match: it places, spawns and removes the Grib entities and
 * decides which one takes the next turn. Registered messages arrive in HandleMessage, which acts
 * on the manager's own messages and relays the rest, the player's input, to the active Grib. Turn
 * order lives in two levels of rotating queues, teams within an allied group and Gribs within a
 * team, which spawning, death and surrender must keep in step. Start-up has to run before the free
 * accessors at the end can find a manager, and positions are chosen before any entity is spawned.
 * Random choices use the logic generator, so the number and order of draws is part of the match's
 * result.
 */
#include "code/brantle/grib/ZNGribManagerService.h"

#include "code/brantle/data/access/ZNDataHandle.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/GribSayMessage.h"
#include "code/brantle/grib/GribLogicHelpers.h"
#include "code/brantle/grib/GribManagerDrawing.h"
#include "code/brantle/grib/GribMessages.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/grib/GribPresentation.h"
#include "code/brantle/grib/ZNGribLogicEntity.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/land/LandCollisionQuery.h"
#include "code/brantle/land/LandDetail.h"
#include "code/brantle/land/LandRequests.h"
#include "code/brantle/land/LandscapeState.h"
#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/runtime/math/ZefDetMath.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

ZEF_IMPLEMENT_CLASS(ZNGribManagerService, Service)

namespace {

// The manager the free accessors and the water hook work through. StartUp sets it; the clean-up
// message or the destructor clears it, and between matches the accessors have to cope with none.
ZNGribManagerService* gManager = nullptr;
// One word per Grib: bit b of entry a is set while a and b see each other. SetGribsSeeEachOther
// writes both directions, so the table stays symmetrical, and StartUp clears it.
uint16_t gGribLineOfSight[kGribSlotCount] = {};

// The messages the manager registers for, in registration order; null entries separate the
// handled names from the input it relays to the active Grib.
const char* const kHandledNames[] = {
    "ZNGribManager.SpawnGrib",
    "Grib.Respawn",
    "ZNGribManager.UnspawnGrib",
    "Grib.DieQuietly",
    "GameLogic.ActivateNextGrib",
    "GribManager.Reinitialise",
    "GameLogic.EndTurn",
    "Team.Surrender",
    "GribManager.SurrenderTeamById",
    "GribManager.GetSurvivingTeam",
    "GribManager.SelectNextGrib",
    "Grib.Say",
    "Grib.SetActorName",
    "Grib.GoodShot",
    "Land.NewShape",
    "GameLogic.ApplyDamage",
    "GribManager.GetActiveAlliances",
    "Input.MoveX",
    "Input.MoveY",
    "Input.AimMouse",
    "Input.JumpPressed",
    "Input.JumpReleased",
    "Input.MoveForwardPressed",
    "Input.MoveForwardReleased",
    "Input.MoveBackwardPressed",
    "Input.MoveBackwardReleased",
    "Input.MoveLeftPressed",
    "Input.MoveLeftReleased",
    "Input.MoveRightPressed",
    "Input.MoveRightReleased",
    "Input.TurnLeftPressed",
    "Input.TurnLeftReleased",
    "Input.TurnRightPressed",
    "Input.TurnRightReleased",
    "Input.OpenPanelPressed",
    "Input.TauntPressed",
    "Input.JumpBackPressed",
    "Input.JumpBackReleased",
};

// Indexes into sHandled and the case labels of HandleMessage. kHandledCount doubles as the result
// of a search that found nothing, which the switch sends to its default case, the relay to the
// active Grib.
enum Handled
{
    kSpawnGrib,
    kRespawn,
    kUnspawnGrib,
    kDieQuietly,
    kActivateNextGrib,
    kReinitialise,
    kEndTurn,
    kTeamSurrender,
    kSurrenderTeamById,
    kGetSurvivingTeam,
    kSelectNextGrib,
    kSay,
    kSetActorName,
    kGoodShot,
    kLandNewShape,
    kApplyDamage,
    kGetActiveAlliances,
    kHandledCount
};

// Entry i must hold the name that Handled value i stands for, because HandleMessage turns a
// position here into a case label. A new message needs its enumerator at the same position and
// also its name in kHandledNames, or the manager registers no interest in it. A name listed only
// in kHandledNames is relayed to the active Grib.
MessageNameHandle sHandled[kHandledCount] = {
    {"ZNGribManager.SpawnGrib", MessageNameHandle::kStatic},
    {"Grib.Respawn", MessageNameHandle::kStatic},
    {"ZNGribManager.UnspawnGrib", MessageNameHandle::kStatic},
    {"Grib.DieQuietly", MessageNameHandle::kStatic},
    {"GameLogic.ActivateNextGrib", MessageNameHandle::kStatic},
    {"GribManager.Reinitialise", MessageNameHandle::kStatic},
    {"GameLogic.EndTurn", MessageNameHandle::kStatic},
    {"Team.Surrender", MessageNameHandle::kStatic},
    {"GribManager.SurrenderTeamById", MessageNameHandle::kStatic},
    {"GribManager.GetSurvivingTeam", MessageNameHandle::kStatic},
    {"GribManager.SelectNextGrib", MessageNameHandle::kStatic},
    {"Grib.Say", MessageNameHandle::kStatic},
    {"Grib.SetActorName", MessageNameHandle::kStatic},
    {"Grib.GoodShot", MessageNameHandle::kStatic},
    {"Land.NewShape", MessageNameHandle::kStatic},
    {"GameLogic.ApplyDamage", MessageNameHandle::kStatic},
    {"GribManager.GetActiveAlliances", MessageNameHandle::kStatic},
};

MessageNameHandle sDecrementWeaponDelays("GameLogic.DecrementWeaponDelays", MessageNameHandle::kStatic);
MessageNameHandle sGribSelected("GribSelect.GribSelected", MessageNameHandle::kStatic);
MessageNameHandle sCleanUpOnDeactivate("Grib.CleanUpOnDeactivate", MessageNameHandle::kStatic);

// The idle acting scenes, used in turn: Idle, Sick, Abducted, Bored.
constexpr int32_t kIdleEvents[12] = {7, 8, 9, 45, 7, 8, 9, 45, 7, 8, 9, 45};

void SendActing(int32_t event, uint8_t actor)
{
    ZNBroadcastMessage<ActingTriggerMessage>(GribMsg::ActingTrigger, event, actor);
}

// The file and line logged are those of this helper, not of its caller, so the text alone has to
// tell one entry from another. Without a network log it does nothing.
void NetLogInt(const char* text, int32_t value)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogInt(__FILE__, __LINE__, text, value, true);
}

void NetLogText(const char* text, const char* value)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogString(__FILE__, __LINE__, text, value, true);
}

const char* TeamName(int32_t team)
{
    const TeamDataContainer* data = ZNGetTeamData(team);
    return data != nullptr ? data->GetName().c_str() : "";
}

// The mask keeps the result within 0 to 3, so callers index the four group queues with it
// directly. A team without a record counts as group 0.
int32_t AlliedGroupOfTeam(int32_t team)
{
    const TeamDataContainer* data = ZNGetTeamData(team);
    return data != nullptr ? int32_t(data->GetAlliedGroup() & 3) : 0;
}

// Erases in place rather than swapping with the last entry, because the order of what remains is
// the turn order. A value that is not queued changes nothing.
void RemoveFirst(std::vector<int32_t>* queue, int32_t value)
{
    const auto found = std::find(queue->begin(), queue->end(), value);
    if (found != queue->end())
        queue->erase(found);
}

// A Grib placed at random starts this far above the land it will stand on.
constexpr float kStartLift = 1.0f;

// A random spot to stand on inside the box: a point dropped onto the land from above it. The
// computer players' navigation grid, whose free cells would serve here, belongs to a layer above
// the Gribs, which cannot reach it, so the land is asked directly. False when nothing is below.
bool FindStandingCell(const XVector3& boxMin, const XVector3& boxMax, XVector3* cell)
{
    // Both numbers are drawn before anything can fail, so each call takes exactly two from the
    // logic generator whether or not it finds land.
    const float r1 = ZefLogicRandomFloat(), r2 = ZefLogicRandomFloat();
    // The look starts 50 units above the highest land, so the heights of the box play no part;
    // only its x and z limits do.
    const float top = ZNDataFiniteFloatOr("Land.MaxHeight", 0.0f) + 50.0f;
    const XVector3 start = {boxMin.x + (boxMax.x - boxMin.x) * r1, top, boxMin.z + (boxMax.z - boxMin.z) * r2};
    const uint32_t steps = 4000;
    TrajectorySweep(start, {0, -1, 0}, {0, 0, 0}, steps, true, 0, 0);
    // The hit point is taken only after a hit. It is written to the cell even when the water test
    // below then refuses it, so the caller may use the cell only when the result is true.
    if (!GetLandCollisionQuery().IsHit(steps))
        return false;
    *cell = GetLandCollisionQuery().HitPoint;
    // The sea floor is no place to stand.
    return cell->y > ZNDataFiniteFloatOr("Water.Level", 0.0f);
}

// A random standing place inside the box, clear of every collision object (the highest of up to
// three such places), else a random point above the middle of the land. A look down that meets
// no land (open sea in the box) or only the sea floor is one failed attempt, not the end of the
// search: ending there sent most Gribs of a level with sea round its bases to the one fallback
// spot, stacked.
//
// The probe is the body of a Grib standing on the spot, and the Grib starts just above the spot:
// probed ten units higher and dropped from twenty, a Grib came to rest on a drum, a mine or another
// Grib beside or below the spot, its falling sphere reaching ten units below its feet.
// The places where the level puts its world objects (oil drums, mines, the mine factory,
// telepads): the level script puts them out after the Gribs, so the probe cannot see them yet.
std::vector<XVector3> ObjectSpawnPoints()
{
    // Collects the places by asking for match 0, 1, 2 and so on of each name until a search
    // reports no match. An empty list, also given when the search message has no id or there is no
    // registry, makes PlaceAtRandom skip this kind of clearance.
    std::vector<XVector3> points;
    const int16_t id = GribMsg::LandGetDetailInfo.GetId(true);
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return points;
    for (const char* name : {"oildrum", "mine", "minefactory", "telepad"}) {
        // The limit bounds the number of searches for one name to 64, so the four names give at
        // most 256 points.
        for (uint32_t match = 0; match < 64; ++match) {
            DetailObjectSearch search(uint16_t(id), name, match);
            (void)MessageRegistrationService::SendMessage(&search);
            if (GetDetailSearchMatches() == 0)
                break;
            // The search answers through a shared data value that the next search overwrites, so
            // the point has to be copied out before the loop goes on.
            XVector3 point = {0, 0, 0};
            (void)ZNGetDataVector("Detail.Position", &point);
            points.push_back(point);
        }
    }
    return points;
}

// Whether a Grib's body there keeps clear of every object's place.
bool ClearOfObjectSpawnPoints(const std::vector<XVector3>& points, const XVector3& body)
{
    // Distance is measured flat and height apart, against the spot under the body's middle (body.y
    // - 10). An object 20 units away in x and 14 in z gives 400 + 196 = 596, below 625, and blocks
    // the place if its height differs by less than 30. At 20 and 15 the sum is exactly 625 and the
    // place is accepted. The height limit lets a Grib stand well above or below an object's place.
    constexpr float kClearance = 25.0f; // a Grib's radius and an oil drum's clearance
    for (const XVector3& point : points) {
        const float dx = point.x - body.x, dz = point.z - body.z;
        if (dx * dx + dz * dz < kClearance * kClearance && std::fabs(point.y - (body.y - 10.0f)) < 30.0f)
            return false;
    }
    return true;
}

// Takes up to 1000 random spots, refuses those outside the box, near an object's place or
// overlapping a body, and keeps the highest of the first three that pass. How many attempts this
// takes decides how many logic random numbers are drawn, so adding, dropping or changing a test
// shifts every later draw of the match.
void PlaceAtRandom(const XVector3& boxMin, const XVector3& boxMax, XVector3* position, XVector3* angles)
{
    const std::vector<XVector3> objects = ObjectSpawnPoints();
    // One of 256 headings: the factor is a full turn divided by 256, so a low byte of 64 gives
    // 1.5708 radians, a quarter turn.
    const float heading = float(ZefLogicRandom() & 255u) * 0.024543693f;
    float sine = 0.0f, cosine = 1.0f;
    ZefDetSinCos(heading, sine, cosine);
    const float z = ZNDataFiniteFloatOr("Grib.Collision.ZOffset", 0.0f);
    // Leads from the spot on the land to the middle of the body: 10 units up, the sphere's radius,
    // so the probe rests on the spot, and forward along the heading by the collision offset.
    const XVector3 offset = {z * sine, 10.0f, z * cosine};
    CollisionObjectHandle probe;
    probe.CreateAt({0, 0, 0}, 10.0f, 0, 0xFFFFFFFFu);
    float bestHeight = -10000.0f;
    int found = 0;
    XVector3 best = {0, 0, 0};
    for (int n = 0; n < 1000 && found < 3; ++n) {
        XVector3 cell;
        if (!FindStandingCell(boxMin, boxMax, &cell))
            continue;
        const XVector3 p = cell + offset;
        // The spot itself lies in the box, but the offset can carry the body out of it. If 901
        // attempts (n from 0 to 900) have found nothing, the box test is waived for the 99 that
        // remain, so a box too tight for the offset can still give a place near it. The object and
        // overlap tests still hold.
        if (!(n > 900 && found == 0) && !(boxMin.x < p.x && p.x < boxMax.x && boxMin.z < p.z && p.z < boxMax.z))
            continue;
        if (!ClearOfObjectSpawnPoints(objects, p))
            continue;
        probe.SetPosition(p);
        probe.BeginOverlapQuery();
        // One result is enough to refuse the place. The query is closed before the test on it, so
        // that leaving through the continue cannot keep it open for the next attempt.
        const bool overlaps = CollisionObjectHandle::NextQueryResult() != kNoCollisionObject;
        CollisionObjectHandle::EndQuery();
        if (overlaps)
            continue;
        ++found;
        // The strict comparison keeps the earlier of two equally high places.
        if (p.y > bestHeight) {
            bestHeight = p.y;
            best = p;
        }
    }
    probe.Release();
    // The last resort when no attempt passed: a point up to 50 units to each side of the land's
    // centre in x and z, 10 above the highest land. A draw of 0.25, for example, gives 25 units
    // towards smaller x. Nothing is tested here, and the lift below is not applied, since this
    // height is not measured from a spot on the land.
    if (found == 0) {
        XVector3 centre = {0, 0, 0};
        (void)ZNGetDataVector("Land.Center", &centre);
        const float r1 = ZefLogicRandomFloat(), r2 = ZefLogicRandomFloat();
        best = {centre.x + (r1 - 0.5f) * 100.0f, ZNDataFiniteFloatOr("Land.MaxHeight", 0.0f) + 10.0f,
                centre.z + (r2 - 0.5f) * 100.0f};
    } else {
        // Adds 1 - 10 = -9. Land at height 40 gave a body at 50, and the Grib starts at 41.
        best.y += kStartLift - offset.y; // from the body's middle to just above its feet
    }
    *position = best;
    *angles = {0, heading, 0};
}

} // namespace

ZNGribManagerService::ZNGribManagerService() = default;

ZNGribManagerService::~ZNGribManagerService()
{
    // Covers a manager destroyed without a clean-up message. The comparison keeps the end of one
    // manager from unpublishing another that has started since.
    if (gManager == this) {
        gManager = nullptr;
        ZNSetGribManagerView(nullptr);
    }
}

ZNGribManagerService* ZNGribManagerService::Get()
{
    return gManager;
}

// The range test is what lets callers pass -1, the value for no active Grib or no match, and
// simply get null back. Several callers rely on it and test nothing themselves.
ZNGribLogicEntity* ZNGribManagerService::GetGribEntity(int32_t grib) const
{
    return grib >= 0 && grib < kGribSlotCount ? m_Gribs[grib].Get() : nullptr;
}

GribPresentation* ZNGribManagerService::PresentationOf(int32_t grib) const
{
    const ZNGribLogicEntity* entity = GetGribEntity(grib);
    return entity != nullptr ? entity->GetGraphic() : nullptr;
}

int32_t ZNGribManagerService::GetGribSlotOfTask(TaskId task)
{
    // Refused before the search, so that an entity which has no task cannot match a caller who has
    // none either. The -1 this gives goes straight into GetGribEntity in PlayGribAnimation and
    // ends there as null.
    if (task == kNoTask)
        return -1;
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib)
        if (m_Gribs[grib] && m_Gribs[grib]->GetTaskId() == task)
            return grib;
    return -1;
}

void ZNGribManagerService::PlayGribAnimation(TaskId task, const char* clip)
{
    if (ZNGribLogicEntity* grib = GetGribEntity(GetGribSlotOfTask(task)))
        grib->RequestClip(clip, true);
}

// Runs once the base class has accepted the initialise message. It publishes the manager first,
// then resets the slots, registers for the messages and the water level, and draws the first idle
// delay. No Grib is spawned here; that waits for the reinitialise or spawn messages.
void ZNGribManagerService::StartUp()
{
    gManager = this;
    ZNSetGribManagerView(this);
    for (auto& grib : m_Gribs)
        grib.Reset();
    m_ActiveGrib = m_LastActiveGrib = -1;
    GribManagerDrawingStarted();
    m_Interests.clear();
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        // Room for every name is reserved up front because each registration is given the address
        // of its element; growing the list later would move the elements already handed out.
        m_Interests.reserve(std::size(kHandledNames));
        for (const char* name : kHandledNames) {
            int16_t id = -1;
            // A name the registry does not know is skipped without a report, and the manager then
            // simply does not receive that message.
            if (ZefFailed(registry->FindMessage(name, &id)) || id == -1)
                continue;
            m_Interests.emplace_back();
            const uint16_t interest = uint16_t(id);
            // the registry reports a refusal (no interests left) itself
            (void)registry->RegisterInterest(this, &interest, &m_Interests.back());
        }
    }
    (void)ZNRegisterDataUpdateHook("Water.Level", &ZNGribManagerService::WaterLevelHookCallback,
                                   reinterpret_cast<uintptr_t>(this), &m_WaterHook);
    std::fill(std::begin(gGribLineOfSight), std::end(gGribLineOfSight), uint16_t(0));
    // The first idle scene waits for a count of 0 to 4999; Update takes 100 off each time and
    // draws the later, shorter waits.
    m_IdleCountdown = int32_t(ZefLogicRandom() % 5000u);
    m_IdleEventIndex = 0;
}

int32_t ZNGribManagerService::WaterLevelHookCallback(XDataResource*, uintptr_t user)
{
    // The user value is compared with the published manager before anything is called through it,
    // so a change of the water level after that manager has gone does nothing.
    if (gManager != nullptr && reinterpret_cast<ZNGribManagerService*>(user) == gManager)
        gManager->OnWaterLevelChanged();
    return 0;
}

// A rise of the water can drown Gribs that have not moved, so each live Grib is checked at once
// with its own record open for writing. Slots without an entity are passed over, even if their
// record exists.
void ZNGribManagerService::OnWaterLevelChanged()
{
    for (int i = 0; i < kGribSlotCount; ++i) {
        if (!m_Gribs[i])
            continue;
        GameDataWriteHandle edit;
        if (GribDataContainer* d = ZNGetGribDataForWrite(i, &edit))
            m_Gribs[i]->CheckDrowning(d);
    }
}

// Draws from the logic generator whether or not there is a log and records the number, so that
// comparing two logs shows where their generators parted. The draw must stay outside the test for
// the log, or a machine that logs would run on a different sequence. Callers that ignore the
// result still advance the generator, so removing such a call changes every random choice after
// it.
uint32_t ZNGribManagerService::LoggedDraw(const char* text)
{
    const uint32_t value = ZefLogicRandom();
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->LogUnsigned(__FILE__, __LINE__, text, value, true);
    return value;
}

// The active Grib is stood down first, while all the entities are still held. Each task is then
// removed before its slot lets go of the entity, since the call goes through that pointer.
void ZNGribManagerService::RemoveAllGribs()
{
    if (m_ActiveGrib >= 0 && m_Gribs[m_ActiveGrib])
        m_Gribs[m_ActiveGrib]->SetActive(false);
    for (auto& grib : m_Gribs) {
        if (grib)
            (void)grib->RemoveTask(); // without a task manager there is no task to remove
        grib.Reset();
    }
    m_ActiveGrib = -1;
}

ZefResult ZNGribManagerService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first; if it fails, the manager is not published and registers for
        // nothing.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // The manager is unpublished before its Gribs are removed, so code that runs during the
        // removal and asks an accessor finds no manager rather than one half taken apart.
        if (gManager == this) {
            gManager = nullptr;
            ZNSetGribManagerView(nullptr);
        }
        RemoveAllGribs();
        GribManagerDrawingStopped();
        m_Interests.clear();
        m_WaterHook.Reset();
        return Service::HandleMessage(message);
    }
    if ((id & kMsgRegisteredBit) == 0)
        return Service::HandleMessage(message);
    int which = 0;
    // Finds the Handled value by comparing ids in order. A registered message that matches none,
    // such as the input names, leaves the counter at kHandledCount and reaches the default case.
    while (which < kHandledCount && !ZefIsMessage(id, sHandled[which]))
        ++which;
    switch (which) {
    case kSpawnGrib:
        if (const auto* slot = ZefMessageAs<IntMessage>(message)) {
            NetLogInt("ZNGribManagerService::HandleMessage MsgSpawnGrib", slot->GetValue());
            SpawnGrib(slot->GetValue());
        }
        break;
    case kRespawn:
        if (const auto* slot = ZefMessageAs<IntMessage>(message)) {
            NetLogInt("ZNGribManagerService::HandleMessage MsgRespawnGrib", slot->GetValue());
            RespawnGrib(slot->GetValue());
        }
        break;
    case kUnspawnGrib:
    case kDieQuietly:
        if (const auto* slot = ZefMessageAs<IntMessage>(message)) {
            NetLogInt("ZNGribManagerService::HandleMessage MsgUnspawnGrib", slot->GetValue());
            UnspawnGrib(slot->GetValue());
        }
        break;
    case kActivateNextGrib: {
        GribNetLog(__FILE__, __LINE__, "ZNGribManagerService::HandleMessage MsgActivateNextGrib");
        // The request for another turn of the same team counts once: it is read for this choice
        // and then cleared, so the following turn passes on as usual.
        ActivateNextGrib(ZNDataIntOr("SameTeamNextTurn", 0) != 0);
        (void)ZNSetDataInt("SameTeamNextTurn", 0);
        break;
    }
    case kReinitialise:
        LoggedDraw("ZNGribManagerService::HandleMessage MsgReinitialiseGribs");
        // The old entities have to go first, because SpawnGrib leaves a slot alone that still
        // holds one and the new match would keep the old Grib.
        RemoveAllGribs();
        InitialiseGribs();
        break;
    case kEndTurn:
        GribNetLog(__FILE__, __LINE__, "ZNGribManagerService::HandleMessage MsgEndTurn");
        // Sent before the Grib is stood down, so those who clean up can still find it active. The
        // slot stays in m_ActiveGrib after the turn ends, until the next choice, an unspawn or a
        // removal of all Gribs changes it.
        GribSend(sCleanUpOnDeactivate);
        if (m_ActiveGrib >= 0 && m_Gribs[m_ActiveGrib])
            m_Gribs[m_ActiveGrib]->SetActive(false);
        break;
    case kGetActiveAlliances:
        CountActiveAlliances();
        break;
    case kTeamSurrender:
        if (const GribDataContainer* d = ZNGetGribData(m_ActiveGrib))
            SurrenderTeam(d->GetTeamIndex());
        break;
    case kSurrenderTeamById:
        if (const auto* team = ZefMessageAs<IntMessage>(message))
            SurrenderTeam(team->GetValue());
        break;
    case kGetSurvivingTeam:
        FindSurvivingTeam();
        break;
    case kSelectNextGrib:
        GribNetLog(__FILE__, __LINE__, "ZNGribManagerService::HandleMessage MsgSelectNextGrib");
        ActivateNextGrib(true);
        GribSend(sGribSelected);
        break;
    case kSay:
        // The speech and its Grib travel beside the record, as the last one sent left them.
        if (ZefMessageAs<GribSayMessage>(message) != nullptr) {
            // A message that names no Grib speaks for the active one. With no active Grib either,
            // the slot is -1 and PresentationOf returns null, so nothing is said.
            const int32_t slot = GribSayMessage::GetGribSlot() >= 0 ? GribSayMessage::GetGribSlot() : m_ActiveGrib;
            if (GribPresentation* picture = PresentationOf(slot))
                picture->Say(GribSayMessage::GetSpeechName());
        }
        break;
    case kSetActorName:
        if (const auto* slot = ZefMessageAs<IntMessage>(message)) {
            const char* name = nullptr;
            GribPresentation* picture = PresentationOf(slot->GetValue());
            if (picture != nullptr && ZefSucceeded(ZNGetDataString("Grib.ActorName", &name)))
                picture->SetActorName(name);
        }
        break;
    case kGoodShot:
        CheerGoodShot();
        break;
    case kLandNewShape:
        HandToAllGribs(message);
        break;
    case kApplyDamage:
        // The reaction reads and resets the turn's damage values before the Gribs get the message,
        // so whatever they add to those values while handling it counts towards the next reaction.
        TriggerTurnReaction();
        HandToAllGribs(message);
        break;
    default:
        if (m_ActiveGrib >= 0 && m_Gribs[m_ActiveGrib]) {
            // A dying Grib still gets the message; the test only decides whether the log mentions
            // that the input will move nothing.
            const GribDataContainer* d = ZNGetGribData(m_ActiveGrib);
            if (d != nullptr && (d->GetPhysicsState() == kGPS_DeathThroes || d->GetPhysicsState() == kGPS_DrownFloat))
                ReportDroppedInput(message->GetId(), "is dying");
            (void)m_Gribs[m_ActiveGrib]->HandleMessage(message); // the Grib acts on what it can; its answer is its own
        } else {
            ReportDroppedInput(message->GetId(), "is gone");
        }
        break;
    }
    // Messages handled above also go on to the base class, and its answer is the one the sender
    // gets.
    return Service::HandleMessage(message);
}

void ZNGribManagerService::CheerGoodShot()
{
    // The rules praise the turn's shot once it has settled, after the turn's Grib has stood down:
    // the Grib that played it is the last active one. The next Grib of its team in slot order
    // cheers it; a Grib with no team mate left cheers itself. Speech only: nothing of the match
    // changes.
    const int32_t shooter = m_LastActiveGrib;
    if (shooter < 0 || shooter >= kGribSlotCount)
        return;
    const GribDataContainer* own = ZNGetGribData(shooter);
    if (own == nullptr)
        return;
    int32_t speaker = shooter;
    // Starts one slot past the shooter and wraps round: for shooter 14 the slots are 15, 0, 1 and
    // so on up to 13. The shooter's own slot is not visited, which leaves it as the speaker when
    // no living team mate is found.
    for (int32_t step = 1; step < kGribSlotCount; ++step) {
        const int32_t slot = (shooter + step) % kGribSlotCount;
        const GribDataContainer* d = ZNGetGribData(slot);
        if (m_Gribs[slot] && d != nullptr && d->GetActive() && d->GetTeamIndex() == own->GetTeamIndex()) {
            speaker = slot;
            break;
        }
    }
    if (GribPresentation* picture = PresentationOf(speaker))
        picture->Say(kGoodShotCheer);
}

void ZNGribManagerService::ReportDroppedInput(uint16_t id, const char* why)
{
    // A player's (or a recording's) input while the turn's Grib is dying or gone has nothing to
    // move: once a turn is enough to see it in the log.
    if (m_DroppedInputReported)
        return;
    // Cleared again in ActivateNextGrib, which is what limits the report to one per turn.
    m_DroppedInputReported = true;
    const char* input = nullptr;
    const MessageRegistrationService* messages = MessageRegistrationService::Get();
    // A name that cannot be looked up must not reach the stream as null, so a fixed text takes its
    // place. The report names the last active slot because m_ActiveGrib is already -1 once the
    // Grib has been unspawned.
    if (messages == nullptr || ZefFailed(messages->GetMessageName(id, &input)) || input == nullptr)
        input = "(unnamed)";
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "ZNGribManagerService: " << input << " moves no Grib: the turn's Grib (slot " << m_LastActiveGrib << ") "
        << why << "; input changes nothing until the next Grib takes its turn\n";
}

void ZNGribManagerService::HandToAllGribs(TaskMessage* message)
{
    for (int i = 0; i < kGribSlotCount; ++i) {
        // A Grib may unspawn itself while handling it; hold it for the call.
        ZefPtr<ZNGribLogicEntity> grib = m_Gribs[i];
        if (grib)
            (void)grib->HandleMessage(message); // the Grib acts on what it can; its answer is its own
    }
}

// Sets up a match from the Gribs' records in an order that matters: tweaks, positions for all
// slots, then entities and team queues, and the allied groups last. Setting the current team to -1
// makes the next ActivateNextGrib treat its turn as the first.
void ZNGribManagerService::InitialiseGribs()
{
    LoggedDraw("ZNGribManagerService::InitialiseGribs");
    // The jump speeds and slide tables come from this match's tweaks; "Tweaks.Updated" only
    // brings later changes, so without this read the Gribs of a new match could not jump.
    ReadGribMovementTweaks();
    (void)ZNSetDataInt("CurrentTeamIndex", -1);
    InitialiseGribPositions();
    for (auto& queue : m_TeamGribQueues)
        queue.clear();
    const GribPotContainer* pot = GribPotRecord();
    for (int i = 0; i < kGribSlotCount; ++i) {
        const GribDataContainer* d = ZNGetGribData(i);
        if (d == nullptr || !d->GetActive())
            continue;
        LoggedDraw("SpawnGrib");
        SpawnGrib(i);
        GameDataWriteHandle edit;
        GribDataContainer* w = ZNGetGribDataForWrite(i, &edit);
        if (w == nullptr)
            continue;
        // Only Gribs that may take a turn are queued, in slot order, which becomes their turn
        // order. The position is the queue's size after adding, so it counts from 1: if slots 2
        // and 6 belong to one team, they get 1 and 2.
        if (w->GetIsAllowedToTakeTurn()) {
            std::vector<int32_t>& queue = m_TeamGribQueues[w->GetTeamIndex() & 3];
            queue.push_back(i);
            w->SetPositionInTeam(uint8_t(queue.size()));
        }
        // Stands outside the test above, so Gribs that take no turns get artillery mode as well.
        if (pot != nullptr && pot->GetRopingArtilleryGribs())
            w->SetArtilleryMode(true);
    }
    LoggedDraw("InitialiseAlliedGroups");
    InitialiseAlliedGroups();
    LoggedDraw("ZNGribManagerService::InitialiseGribs done");
    XTextStream& log = *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
    log << "ZNGribManagerService::InitialiseGribs: Gribs per team";
    for (const auto& queue : m_TeamGribQueues)
        log << " " << uint32_t(queue.size());
    log << "\n";
}

void ZNGribManagerService::SpawnGrib(int32_t grib)
{
    if (grib < 0 || grib >= kGribSlotCount) {
        ZefReportErrorF("ZNGribManagerService::SpawnGrib: slot %d is outside 0-15\n", int(grib));
        return;
    }
    if (m_Gribs[grib]) // a second spawn of a live slot would leak the first entity
        return;
    ZefPtr<ZNGribLogicEntity> entity(static_cast<ZNGribLogicEntity*>(ZNGribLogicEntity::sClass.CreateInstance()));
    TaskManager* tasks = ZefGetTaskManager();
    // The entity's task is made a child of this service. If it cannot be added, the slot stays
    // empty and the entity goes with its last reference.
    if (!entity || tasks == nullptr || tasks->AddTask(entity.Get(), GetTaskId()) == kNoTask) {
        ZefReportErrorF("ZNGribManagerService::SpawnGrib: no task for Grib %d\n", int(grib));
        return;
    }
    // The slot is filled before Spawn runs, so code called from there can already find the entity
    // through GetGrib.
    m_Gribs[grib] = entity;
    entity->Spawn(grib);
}

// Builds the order in which teams play within each group. The lead team named for a group goes
// first, then the remaining teams that can take a turn, in team order, each in the group of its
// record. With AllyTeam0 = 2, the other leads -1, and teams 0, 1 and 2 all in group 0, that
// group's queue becomes 2, 0, 1.
void ZNGribManagerService::InitialiseAlliedGroups()
{
    XContainer* record = nullptr;
    // The record is found by name, so its class is checked before the cast; a missing or different
    // record leaves the queues and the first group as they were.
    if (ZefFailed(ZNGetDataContainer("GM.GameInitData", &record)) || record == nullptr ||
        record->GetClass() == nullptr || !record->GetClass()->IsDerivedFrom(&GameInitData::sClass)) {
        ZefReportErrorF("Failed to create data resource instance : GM.GameInitData\n");
        return;
    }
    const auto* init = static_cast<const GameInitData*>(record);
    m_uFirstAlliedGroup = uint32_t(init->GetAllyToStart()) & 3;
    for (auto& queue : m_AlliedGroupTeamQueues)
        queue.clear();
    bool unplaced[kTeamSlotCount];
    for (int t = 0; t < kTeamSlotCount; ++t)
        unplaced[t] = TeamTakesTurn(t);
    const int32_t leads[kAlliedGroupCount] = {init->GetAllyTeam0(), init->GetAllyTeam1(), init->GetAllyTeam2(),
                                              init->GetAllyTeam3()};
    for (int k = 0; k < kAlliedGroupCount; ++k) {
        const int32_t t = leads[k];
        if (t == -1)
            continue;
        // A lead team is queued even if none of its Gribs can take a turn; ChooseNextGrib drops it
        // later because its Grib queue is empty.
        if (t < 0 || t >= kTeamSlotCount) {
            ZefReportErrorF("ZNGribManagerService: AllyTeam%d = %d names no team; ignored\n", k, int(t));
            continue;
        }
        if (std::find(m_AlliedGroupTeamQueues[k].begin(), m_AlliedGroupTeamQueues[k].end(), t) ==
            m_AlliedGroupTeamQueues[k].end())
            m_AlliedGroupTeamQueues[k].push_back(t);
        unplaced[t] = false;
    }
    for (int t = 0; t < kTeamSlotCount; ++t)
        if (unplaced[t])
            m_AlliedGroupTeamQueues[AlliedGroupOfTeam(t)].push_back(t);
}

// Answers from the records alone, so it does not depend on which entities have been spawned or on
// the queues.
bool ZNGribManagerService::TeamTakesTurn(int32_t team) const
{
    if (team < 0 || team >= kTeamSlotCount) {
        ZefReportErrorF("ZNGribManagerService::TeamTakesTurn passed an invalid index\n");
        return false;
    }
    for (int i = 0; i < kGribSlotCount; ++i) {
        const GribDataContainer* d = ZNGetGribData(i);
        if (d != nullptr && d->GetActive() && d->GetIsAllowedToTakeTurn() && d->GetTeamIndex() == team)
            return true;
    }
    return false;
}

void ZNGribManagerService::InitialiseGribPositions()
{
    // Bodies that stand in for the Gribs while places are chosen, since no entity exists yet and
    // PlaceAtRandom's probe would otherwise see none of the earlier choices. They are released at
    // the end, before InitialiseGribs spawns the real ones.
    CollisionObjectHandle placed[kGribSlotCount];
    for (int i = 0; i < kGribSlotCount; ++i) {
        PlaceGribAtSpawnPoint(i);
        LoggedDraw("ZNGribManagerService::InitialiseGribPositions");
        const GribDataContainer* d = ZNGetGribData(i);
        const XVector3 position = d != nullptr ? d->GetPosition() : XVector3{0, 0, 0};
        GribNetLogVector(__FILE__, __LINE__, "  at", position);
        // The body of the Grib standing there, which the next places keep clear of.
        placed[i].CreateAt(position + XVector3{0, 10.0f - kStartLift, 0}, 10.0f, kCollisionGrib, 0);
    }
    for (CollisionObjectHandle& handle : placed)
        handle.Release();
}

void ZNGribManagerService::PlaceGribAtSpawnPoint(int32_t grib)
{
    LoggedDraw("ZNGribManagerService::PlaceGribAtSpawnPoint");
    if (grib < 0 || grib >= kGribSlotCount)
        return;
    GameDataWriteHandle edit;
    GribDataContainer* d = ZNGetGribDataForWrite(grib, &edit);
    if (d == nullptr)
        return;
    const int32_t group = AlliedGroupOfTeam(d->GetTeamIndex());
    const LandscapeState& land = GetLandscapeState();
    XVector3 boxMin, boxMax;
    const SpawnVolume& volume = land.SpawnVolumes[group & 3];
    // Only the centre's x tells whether the group has a spawn volume of its own; without one, the
    // whole extent of the land serves as the box.
    if (volume.Centre.x != kSpawnVolumeUnset) {
        boxMin = volume.Centre - volume.HalfExtents;
        boxMax = volume.Centre + volume.HalfExtents;
    } else {
        boxMin = land.ExtentMinimum;
        boxMax = land.ExtentMaximum;
    }
    XVector3 position, angles;
    // The name "spawn" asks for a random place outright; any other name is looked for among the
    // decorations of the land.
    bool atRandom = std::strcmp(d->GetSpawn().c_str(), "spawn") == 0;
    if (!atRandom) {
        // The (slot + 1)-th decoration of that name; the search answers through "Detail.Position".
        const int16_t id = GribMsg::LandGetDetailInfo.GetId(true);
        bool found = false;
        if (id != -1 && MessageRegistrationService::Get() != nullptr) {
            DetailObjectSearch search(uint16_t(id), d->GetSpawn().c_str(), uint32_t(grib));
            (void)MessageRegistrationService::SendMessage(&search);
            found = GetDetailSearchMatches() != 0;
        }
        // Without such a decoration the values still hold the last search's answer, which would
        // stack this Grib on another one: a Grib in the match is placed at random instead (an
        // empty slot's place does not matter).
        atRandom = !found && d->GetActive();
        if (atRandom) {
            *ZefGetLogStream(kZefLogGameSet, kZefLogWarning)
                << "ZNGribManagerService: no spawn point '" << d->GetSpawn().c_str() << "' for Grib " << grib
                << "; placed at random\n";
        } else {
            (void)ZNGetDataVector("Detail.Position", &position);
            (void)ZNGetDataVector("Detail.Orientation", &angles);
        }
    }
    if (atRandom)
        PlaceAtRandom(boxMin, boxMax, &position, &angles);
    // The record is fetched again after the searches and draws above, and the result tested again,
    // before anything is written to it.
    d = ZNGetGribDataForWrite(grib, &edit);
    if (d == nullptr)
        return;
    d->SetPosition(position);
    // The angles are turned into a matrix so that the heading can be taken from its third axis
    // with the height set to zero. Pitch and roll of a tilted decoration are thereby dropped and
    // the Grib stands upright.
    XMatrix3 m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    m.PostRotateX(angles.x);
    m.PostRotateY(angles.y);
    m.PostRotateZ(angles.z);
    d->SetOrientation({0, YawFromDirection({m.m[2][0], 0, m.m[2][2]}), 0});
}

void ZNGribManagerService::ActivateNextGrib(bool sameTeam)
{
    const int32_t t = ZNDataIntOr("CurrentTeamIndex", -1);
    // The weapon delays count down only when the turn passes on from an earlier team, not on the
    // first turn and not when the same team plays again.
    if (t >= 0 && !sameTeam)
        GribSend(sDecrementWeaponDelays);
    if (t == -1)
        GribNetLog(__FILE__, __LINE__, "First turn, no team previously active.");
    else
        NetLogText("Previously active team", TeamName(t));
    // The choice starts from the last active Grib rather than m_ActiveGrib, which is -1 when that
    // Grib died in its turn; the order would otherwise start over from the first group. If no Grib
    // can be chosen, both become -1 and the next call does count as a first turn.
    const int32_t c = ChooseNextGrib(m_LastActiveGrib, sameTeam);
    m_ActiveGrib = m_LastActiveGrib = c;
    m_DroppedInputReported = false;
    (void)ZNSetDataInt("ActiveGribIndex", c);
    if (c == -1) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "ZNGribManagerService: no Grib can take a turn\n";
        return;
    }
    (void)ZNSetDataInt("MostRecentlyActiveGrib", c);
    const GribDataContainer* d = ZNGetGribData(c);
    const int32_t team = d != nullptr ? d->GetTeamIndex() : 0;
    (void)ZNSetDataInt("CurrentTeamIndex", team);
    NetLogText("Currently active team", TeamName(team));
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
        << "ZNGribManagerService: Grib " << c << " of team " << team << " takes its turn\n";
    // The data values and both slots are set before this, so whatever the Grib starts on
    // activation already sees the new turn.
    if (m_Gribs[c])
        m_Gribs[c]->SetActive(true);
}

// Picks the front Grib of the front team in the next group that has one, and moves both to the
// back of their queues. With teams 0, 2 in the group and Gribs 4, 5 in team 0, it returns 4 and
// leaves 2, 0 and 5, 4. The caller must act on the result, since the queues have already moved on.
// It returns -1 when no group has a team left.
int32_t ZNGribManagerService::ChooseNextGrib(int32_t last, bool sameTeam)
{
    int32_t lastGroup = 0;
    int32_t lastTeam = -1;
    if (last < 0 || last >= kGribSlotCount) {
        NetLogInt("First turn; m_uFirstAlliedGroup is", int32_t(m_uFirstAlliedGroup));
        // Names the group before the first one as the last to have played, so the common search
        // below starts with the right group. For a first group of 0, the subtraction wraps and the
        // mask gives 3.
        lastGroup = int32_t((m_uFirstAlliedGroup - 1) & 3);
        NetLogInt("Allied group to go last", lastGroup);
    } else {
        NetLogInt("Subsequent turn; uLastActiveGrib was", last);
        const GribDataContainer* d = ZNGetGribData(last);
        lastTeam = d != nullptr ? int32_t(d->GetTeamIndex() & 3) : 0;
        lastGroup = AlliedGroupOfTeam(lastTeam);
        NetLogInt("Last Allied group was", lastGroup);
    }
    // Only the Grib queue turns here; the teams keep their places in the group. A team with a
    // single Grib gets that Grib again. If the team has no Grib left to play, the choice falls
    // through to the next team.
    if (sameTeam && lastTeam >= 0 && !m_TeamGribQueues[lastTeam].empty()) {
        GribNetLog(__FILE__, __LINE__, "Asked to play the same team again; Changing grib.");
        std::vector<int32_t>& queue = m_TeamGribQueues[lastTeam];
        const int32_t grib = queue.front();
        queue.erase(queue.begin());
        queue.push_back(grib);
        return grib;
    }
    GribNetLog(__FILE__, __LINE__, "Asked to play the next team.");
    // Teams whose Grib queue has emptied are dropped from their group as they are met, so the
    // choice never takes a Grib from an empty queue.
    for (auto& groupQueue : m_AlliedGroupTeamQueues)
        groupQueue.erase(std::remove_if(groupQueue.begin(), groupQueue.end(),
                                        [this](int32_t team) { return m_TeamGribQueues[team & 3].empty(); }),
                         groupQueue.end());
    // Steps through the other groups and stops at the first that has teams, or back at the last
    // group. After group 1 with groups 2 and 3 empty, g goes 2, 3, 0. If only group 1 has teams it
    // ends at 1, and the same alliance plays again.
    int32_t g = (lastGroup + 1) & 3;
    for (int tries = 0; tries < 4 && g != lastGroup && m_AlliedGroupTeamQueues[g].empty(); ++tries)
        g = (g + 1) & 3;
    NetLogInt("Next alliance is", g);
    std::vector<int32_t>& groupQueue = m_AlliedGroupTeamQueues[g];
    if (groupQueue.empty()) {
        GribNetLog(__FILE__, __LINE__, "No active alliances found");
        return -1;
    }
    const int32_t team = groupQueue.front() & 3;
    NetLogText("Next team is", TeamName(team));
    std::vector<int32_t>& gribQueue = m_TeamGribQueues[team];
    const int32_t grib = gribQueue.front();
    NetLogInt("Next grib is", grib);
    gribQueue.erase(gribQueue.begin());
    gribQueue.push_back(grib);
    groupQueue.erase(groupQueue.begin());
    groupQueue.push_back(team);
    return grib;
}

void ZNGribManagerService::UnspawnGrib(int32_t grib)
{
    if (grib < 0 || grib >= kGribSlotCount) {
        ZefReportErrorF("ZNGribManagerService::UnspawnGrib: slot %d is outside 0-15\n", int(grib));
        return;
    }
    // This reference keeps the entity alive after its slot is cleared, until its task has been
    // removed.
    ZefPtr<ZNGribLogicEntity> entity = m_Gribs[grib];
    if (!entity)
        return;
    entity->SetActive(false);
    // m_LastActiveGrib is left alone, because the next choice of turn and the cheer for a good
    // shot still need to know who played.
    if (grib == m_ActiveGrib) {
        m_ActiveGrib = -1;
        (void)ZNSetDataInt("ActiveGribIndex", -1);
    }
    {
        // The block ends the write access before the queues are brought up to date from the same
        // record.
        GameDataWriteHandle edit;
        if (GribDataContainer* d = ZNGetGribDataForWrite(grib, &edit))
            d->SetActive(false);
    }
    m_Gribs[grib].Reset();
    (void)entity->RemoveTask(); // without a task manager there is no task to remove
    RemoveGribFromQueues(grib);
}

// Works from the team index in the record, which outlasts the entity. When the team's last queued
// Grib goes, the team leaves its group too, which is what lets CountActiveAlliances see that an
// alliance is finished.
void ZNGribManagerService::RemoveGribFromQueues(int32_t grib)
{
    const GribDataContainer* d = ZNGetGribData(grib);
    if (d == nullptr)
        return;
    const int32_t team = d->GetTeamIndex() & 3;
    RemoveFirst(&m_TeamGribQueues[team], grib);
    if (m_TeamGribQueues[team].empty())
        RemoveFirst(&m_AlliedGroupTeamQueues[AlliedGroupOfTeam(team)], team);
}

void ZNGribManagerService::RespawnGrib(int32_t grib)
{
    if (grib < 0 || grib >= kGribSlotCount) {
        ZefReportErrorF("ZNGribManagerService::RespawnGrib: slot %d is outside 0-15\n", int(grib));
        return;
    }
    if (m_Gribs[grib]) {
        ZefReportErrorF("ERROR: A grib which currently exists tried to respawn\n");
        return;
    }
    PlaceGribAtSpawnPoint(grib);
    const GribDataContainer* d = ZNGetGribData(grib);
    // UnspawnGrib clears the record's active flag, so it has to be set again before a respawn is
    // asked for; otherwise the Grib gets a new place but no entity.
    if (d == nullptr || !d->GetActive())
        return;
    SpawnGrib(grib);
    if (!d->GetIsAllowedToTakeTurn())
        return;
    const int32_t team = d->GetTeamIndex() & 3;
    // The team left its group if this was its last Grib, so it is added again at the back, but
    // only if it is not there already: a second entry would give it two turns in each round.
    std::vector<int32_t>& groupQueue = m_AlliedGroupTeamQueues[AlliedGroupOfTeam(team)];
    if (std::find(groupQueue.begin(), groupQueue.end(), team) == groupQueue.end())
        groupQueue.push_back(team);
    std::vector<int32_t>& queue = m_TeamGribQueues[team];
    queue.push_back(grib);
    GameDataWriteHandle edit;
    if (GribDataContainer* w = ZNGetGribDataForWrite(grib, &edit))
        w->SetPositionInTeam(uint8_t(queue.size()));
}

// Marks the team and takes it out of the turn order. Its Gribs stay in the world and in their own
// queue; FindSurvivingTeam passes them over because of the mark.
void ZNGribManagerService::SurrenderTeam(int32_t team)
{
    if (team < 0 || team >= kTeamSlotCount) {
        ZefReportErrorF("ZNGribManagerService::SurrenderTeam: team %d is outside 0-3\n", int(team));
        return;
    }
    {
        GameDataWriteHandle edit;
        if (TeamDataContainer* data = ZNGetTeamDataForWrite(team, &edit))
            data->SetSurrendered(true);
    }
    GribNetLog(__FILE__, __LINE__, "ZNGribManagerService::SurrenderTeam");
    RemoveFirst(&m_AlliedGroupTeamQueues[AlliedGroupOfTeam(team)], team);
}

// Counts the groups that still have a team queued: queues of 0, none, 2 and 3, none give 2. If no
// record is active the count is 0, whatever the queues hold. The result also goes into
// "AllianceCount", where the sender of the message finds it, as HandleMessage ignores the return
// value.
int32_t ZNGribManagerService::CountActiveAlliances()
{
    int32_t count = 0;
    for (const auto& queue : m_AlliedGroupTeamQueues)
        if (!queue.empty())
            ++count;
    bool anyActive = false;
    for (int i = 0; i < kGribSlotCount && !anyActive; ++i)
        if (const GribDataContainer* d = ZNGetGribData(i))
            anyActive = d->GetActive();
    if (!anyActive)
        count = 0;
    (void)ZNSetDataInt("AllianceCount", count);
    return count;
}

// Each Grib that qualifies overwrites the answer, so the one in the highest slot decides which of
// several allied teams is named. If none qualifies, the value keeps what it held before.
void ZNGribManagerService::FindSurvivingTeam()
{
    for (int i = 0; i < kGribSlotCount; ++i) {
        const GribDataContainer* d = ZNGetGribData(i);
        const TeamDataContainer* team = d != nullptr ? ZNGetTeamData(d->GetTeamIndex()) : nullptr;
        if (d == nullptr || !d->GetActive() || team == nullptr || team->GetSurrendered())
            continue;
        (void)ZNSetDataInt("SurvivingTeamIndex", d->GetTeamIndex());
        NetLogInt("Winning team set to : ", d->GetTeamIndex());
    }
    NetLogInt("Winning team final value : ", ZNDataIntOr("SurvivingTeamIndex", -1));
}

// Picks at most one acting event from the values gathered during the turn, then resets them for
// the next one. The tests run in order of precedence: a mistake with friendly fire, first blood,
// greatest damage, and last the general reaction.
void ZNGribManagerService::TriggerTurnReaction()
{
    const int32_t firstBlood = ZNDataIntOr("Turn.FirstBlood", 0), maxDamage = ZNDataIntOr("Turn.MaxDamage", 0);
    const int32_t boring = ZNDataIntOr("Turn.Boring", 0), payloadFired = ZNDataIntOr("Turn.PayloadFired", 0);
    const int32_t enemy = ZNDataIntOr("Turn.EnemyDamage", 0), friendly = ZNDataIntOr("Turn.FriendlyDamage", 0);
    const int32_t mistake = ZNDataIntOr("Turn.Mistake", 127);
    // Friendly damage counts once it exceeds a third of the enemy damage, in whole numbers. With
    // 50 enemy damage the limit is 16, so 17 is friendly fire and 16 is not; with no enemy damage
    // a single point is enough, and none on either side is not.
    const bool friendlyFire = friendly > enemy / 3;
    bool general = false;
    // 127 stands for no mistake: it is both the default read above and the value written back at
    // the end. Friendly fire without a mistake goes on to the other cases.
    if (friendlyFire && mistake != 127) {
        SendActing(13, uint8_t(mistake & 0xFF));
    } else if (boring <= 0 && firstBlood == 1) {
        if (!friendlyFire)
            SendActing(21, ActingTriggerMessage::kNoActor);
        else
            general = true;
    } else if (!friendlyFire && maxDamage == 1) {
        SendActing(22, ActingTriggerMessage::kNoActor);
    } else {
        general = true;
    }
    if (general) {
        // A boring turn gets its own event only if no payload was fired; with one fired, nothing
        // is sent at all.
        if (boring > 0) {
            if (payloadFired <= 0)
                SendActing(12, ActingTriggerMessage::kNoActor);
        } else {
            SendActing(10, ActingTriggerMessage::kNoActor);
        }
    }
    // First blood is cleared only when the turn was not boring; otherwise it stays set for a later
    // reaction.
    if (boring <= 0 && firstBlood == 1)
        (void)ZNSetDataInt("Turn.FirstBlood", 0);
    for (const char* name : {"Turn.EnemyDamage", "Turn.FriendlyDamage", "Turn.MaxDamage", "Turn.PayloadFired"})
        (void)ZNSetDataInt(name, 0);
    (void)ZNSetDataInt("Turn.Mistake", 127);
    // Marks the next turn as boring from the start, so something has to lower the value again
    // before the next reaction for the other cases to be reached. A value other than 0 is left as
    // it is.
    if (boring == 0)
        (void)ZNSetDataInt("Turn.Boring", 1);
}

int32_t ZNGribManagerService::Update(uint32_t)
{
    if (GetLandscapeState().EditorEmptyLand)
        return -1;
    // Line of sight between Gribs is measured by the drawing (it serves only the acting scenes).
    GribManagerDrawingUpdate();
    static ZNDataHandle sCutScene("EFMV.Active"); // every step: found by name once
    // A cut scene holds the idle countdown where it is, while the drawing above is still updated.
    if (sCutScene.IntOr(0) != 0)
        return 100;
    // A count of 450 falls to 350, 250, 150 and 50 in four steps, and the fifth sends the scene.
    // The next count is drawn from 300 to 599, and only then, so a step that sends nothing takes
    // no logic random number.
    if (m_IdleCountdown > 100) {
        m_IdleCountdown -= 100;
    } else {
        SendActing(kIdleEvents[m_IdleEventIndex], ActingTriggerMessage::kNoActor);
        m_IdleEventIndex = (m_IdleEventIndex + 1) % 12;
        m_IdleCountdown = int32_t(ZefLogicRandom() % 300u + 300u);
    }
    return 100;
}

// The accessors.

ZNGribLogicEntity* GetActiveGrib()
{
    ZNGribManagerService* manager = ZNGribManagerService::Get();
    if (manager == nullptr) {
        ZefReportErrorF("Attempting to get pointer to active grib  without a grib manager service in place!\n");
        return nullptr;
    }
    // Between turns or after the Grib's death the slot may hold no entity, and null comes back
    // without a report; only a missing manager is reported.
    return manager->GetGribEntity(manager->GetActiveGribSlot());
}

const GribDataContainer* GetActiveGribData()
{
    ZNGribManagerService* manager = ZNGribManagerService::Get();
    if (manager == nullptr) {
        ZefReportErrorF("Attempting to access active grib data without a grib manager service in place!\n");
        return nullptr;
    }
    // Gives the record of the active slot whether or not an entity is there, so a result here does
    // not mean GetActiveGrib has one too.
    return manager->GetActiveGribSlot() == -1 ? nullptr : ZNGetGribData(manager->GetActiveGribSlot());
}

GribDataContainer* EditActiveGribData(GameDataWriteHandle* handle)
{
    ZNGribManagerService* manager = ZNGribManagerService::Get();
    if (manager == nullptr) {
        ZefReportErrorF("Attempting to edit active grib data without a grib manager service in place!\n");
        return nullptr;
    }
    return manager->GetActiveGribSlot() == -1 ? nullptr : ZNGetGribDataForWrite(manager->GetActiveGribSlot(), handle);
}

const GribDataContainer* GetManagedGribData(int32_t grib)
{
    // Differs from the active-Grib accessors in staying silent without a manager, so it can be
    // asked outside a match.
    return ZNGribManagerService::Get() != nullptr ? ZNGetGribData(grib) : nullptr;
}

GribDataContainer* EditManagedGribData(int32_t grib, GameDataWriteHandle* handle)
{
    return ZNGribManagerService::Get() != nullptr ? ZNGetGribDataForWrite(grib, handle) : nullptr;
}

ZNGribLogicEntity* GetGrib(int32_t grib)
{
    ZNGribManagerService* manager = ZNGribManagerService::Get();
    return manager != nullptr ? manager->GetGribEntity(grib) : nullptr;
}

TaskId GetActiveGribEntityId()
{
    // Goes by the published data value rather than the manager's own slot, and so tests the range
    // itself before asking for the entity.
    const int32_t index = ZNDataIntOr("ActiveGribIndex", -1);
    const ZNGribLogicEntity* grib = index >= 0 && index < kGribSlotCount ? GetGrib(index) : nullptr;
    return grib != nullptr ? grib->GetTaskId() : TaskId(-1);
}

void SendMessageToActiveGrib(TaskMessage* message)
{
    ZNGribManagerService* manager = ZNGribManagerService::Get();
    if (manager == nullptr || message == nullptr)
        return;
    if (ZNGribLogicEntity* grib = manager->GetGribEntity(manager->GetActiveGribSlot()))
        (void)grib->HandleMessage(message); // the Grib acts on what it can; its answer is its own
}

void SendMessageToGrib(int32_t slot, TaskMessage* message)
{
    ZNGribLogicEntity* grib = GetGrib(slot);
    if (grib != nullptr && message != nullptr)
        (void)grib->HandleMessage(message); // the Grib acts on what it can; its answer is its own
}

void SetGribsSeeEachOther(uint32_t a, uint32_t b, bool see)
{
    if (a >= uint32_t(kGribSlotCount) || b >= uint32_t(kGribSlotCount))
        return;
    // Both directions are written together so that the answer does not depend on the order of the
    // arguments. For Gribs 2 and 5, entry 2 gets bit 5 (32) and entry 5 gets bit 2 (4).
    if (see) {
        gGribLineOfSight[a] = uint16_t(gGribLineOfSight[a] | 1u << b);
        gGribLineOfSight[b] = uint16_t(gGribLineOfSight[b] | 1u << a);
    } else {
        gGribLineOfSight[a] = uint16_t(gGribLineOfSight[a] & ~(1u << b));
        gGribLineOfSight[b] = uint16_t(gGribLineOfSight[b] & ~(1u << a));
    }
}

bool CanGribsSeeEachOther(uint32_t a, uint32_t b)
{
    if (a >= uint32_t(kGribSlotCount) || b >= uint32_t(kGribSlotCount))
        return false;
    // The shift binds before the mask: for entry 2 holding 32, asking about Grib 5 gives 32 >> 5 =
    // 1, which is true.
    return (gGribLineOfSight[a] >> b & 1u) != 0;
}

bool IsActiveGribBusy()
{
    const int32_t index = ZNDataIntOr("ActiveGribIndex", -1);
    if (index < 0 || index >= kGribSlotCount)
        return false;
    const ZNGribLogicEntity* grib = GetGrib(index);
    return grib != nullptr && grib->IsBusy();
}

// Goes by the active flag of the team records alone; a team that has surrendered still counts
// while that flag is set.
int32_t CountActiveTeams()
{
    int32_t count = 0;
    for (int t = 0; t < kTeamSlotCount; ++t)
        if (const TeamDataContainer* team = ZNGetTeamData(t); team != nullptr && team->GetActive())
            ++count;
    return count;
}

bool IsAnyGribSpeaking()
{
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib)
        if (GribPresentation* graphic = FindGribPresentation(grib); graphic != nullptr && graphic->IsSpeaking())
            return true;
    return false;
}

void StopAllGribSpeech()
{
    for (int32_t grib = 0; grib < kGribSlotCount; ++grib)
        if (GribPresentation* graphic = FindGribPresentation(grib))
            graphic->StopSpeech();
}

// 255 means there is no presentation and so no actor slot; callers have to test for it before
// using the result as an index.
uint8_t GetGribActorSlot(int32_t grib)
{
    const GribPresentation* graphic = FindGribPresentation(grib);
    return graphic != nullptr ? graphic->GetActorSlot() : 255;
}
