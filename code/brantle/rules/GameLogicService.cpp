/*
 * Runs the rules of a match as a service driven by messages. On initialise, StartUp resolves the
 * names in the handler table and registers an interest for each; after that HandleMessage finds
 * the row of an incoming message and calls its member function. Handlers mostly leave state behind
 * for later steps: lists of live task ids, damage totals for the turn, and flags that keep
 * something from happening twice. Update runs apart from the messages, lets at most one queued
 * Grib die per call and asks for the game to end when a time limit is reached. Turn-start and
 * turn-end messages reset the state of a turn, so they must frame the damage and poison requests.
 */
#include "code/brantle/rules/GameLogicService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/setup/StoredTeamData.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/shared/GravestoneMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/rules/ActiveObjectRegistrationService.h"
#include "code/brantle/rules/CrateLogicEntity.h"
#include "code/brantle/rules/GraveStoneLogicEntity.h"
#include "code/brantle/rules/StatsSourceEntity.h"
#include "code/brantle/weapons/BubbleTroubleLogicEntity.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <iterator>
#include <limits>

ZEF_IMPLEMENT_CLASS(GameLogicService, Service)

namespace {

// The instance that was constructed last, handed out by Get. It is null when there is no service.
GameLogicService* gRules = nullptr;
// Set when the quit message of an overlong game has gone out, and cleared by StartUp so that the
// next game can send its own.
bool gLongGameQuitSent = false;
// Belongs to the process and not to a service instance. StartUp leaves it alone, so it can be set
// before a match begins.
bool gAttractModeRunning = false;

MessageNameHandle sTimeToDie("Grib.TimeToDie", MessageNameHandle::kStatic);
MessageNameHandle sQuitAttractMode("FCS.QuitAttractMode", MessageNameHandle::kStatic);
MessageNameHandle sQuitGame("GameLogic.QuitGame", MessageNameHandle::kStatic);
MessageNameHandle sGoodShot("Grib.GoodShot", MessageNameHandle::kStatic);
MessageNameHandle sCrateSpyUpdateTexts("CrateSpy.UpdateTexts", MessageNameHandle::kStatic);
MessageNameHandle sCreatePopUp("ZNMsg.CreatePopUp", MessageNameHandle::kStatic);
MessageNameHandle sApplyPoison("Grib.ApplyPoison", MessageNameHandle::kStatic);

// The caller passes its own line number so that the log entry points at the handler. Without a
// network log nothing is written.
void NetLog(int line, const char* text)
{
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->Log(__FILE__, line, text);
}

// Adds in 64 bits and limits the result, because overflow of a signed 32-bit sum is undefined.
// 2147483000 plus 1000 gives 2147483647 instead of a negative total.
int32_t SaturatingAdd(int32_t total, int32_t amount)
{
    const int64_t sum = int64_t(total) + amount;
    return int32_t(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

// Returns null when the value is missing, empty or of another class, and logs the same line for
// all three. Callers must test the result.
TeamDataColective* GameLogicService::FindBarracks()
{
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("DATA.TeamBarracks", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&TeamDataColective::sClass)) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Failed to create data resource : "
                                                             << "DATA.TeamBarracks"
                                                             << "\n";
        return nullptr;
    }
    return static_cast<TeamDataColective*>(record);
}

// A row of the message table: the name and the handler.
struct GameLogicService::Handler
{
    const char* Name;
    void (GameLogicService::*Handle)(TaskMessage*);
};

// The position of a row ties three arrays together: this table, the resolved name handles and
// m_Interests. kHandlerCount must change with the number of rows, since a larger count would leave
// rows at the end with a null name and a null handler.
const GameLogicService::Handler GameLogicService::kHandlers[kHandlerCount] = {
    {"GameLogic.ActivateSuddenDeath", &GameLogicService::OnActivateSuddenDeath},
    {"Crate.Deleted", &GameLogicService::OnCrateDeleted},
    {"Trigger.Deleted", &GameLogicService::OnTriggerDeleted},
    {"OilDrum.Deleted", &GameLogicService::OnOilDrumDeleted},
    {"Payload.Deleted", &GameLogicService::OnPayloadDeleted},
    {"Bubble.Deleted", &GameLogicService::OnBubbleDeleted},
    {"Bubble.Created", &GameLogicService::OnBubbleCreated},
    {"MineFactory.Deleted", &GameLogicService::OnMineFactoryDeleted},
    {"GameLogic.AddMeToDeathQueue", &GameLogicService::OnAddMeToDeathQueue},
    {"Grib.Died", &GameLogicService::OnGribDied},
    {"GameLogic.GunWaiting", &GameLogicService::OnGunWaiting},
    {"GameLogic.AboutToWaterRise", &GameLogicService::OnAboutToWaterRise},
    {"GameLogic.Turn.Ended", &GameLogicService::OnTurnEnded},
    {"GameLogic.Turn.Started", &GameLogicService::OnTurnStarted},
    {"GameLogic.EndTurn", &GameLogicService::OnEndTurn},
    {"GameLogic.FriendlyDamage", &GameLogicService::OnFriendlyDamage},
    {"GameLogic.EnemyDamage", &GameLogicService::OnEnemyDamage},
    {"GameLogic.TriggerGoodShot", &GameLogicService::OnTriggerGoodShot},
    {"GameLogic.DecrementWeaponDelays", &GameLogicService::OnDecrementWeaponDelays},
    {"GameLogic.DecrementInventory", &GameLogicService::OnDecrementInventory},
    {"GameLogic.DecrementInventory.Id", &GameLogicService::OnDecrementInventoryId},
    {"GameLogic.DecInventory.IdIndex", &GameLogicService::OnDecInventoryIdIndex},
    {"GameLogic.AddInventory", &GameLogicService::OnAddInventory},
    {"GameLogic.IncrementInventory", &GameLogicService::OnIncrementInventory},
    {"GameLogic.ClearInventories", &GameLogicService::OnClearInventories},
    {"GameLogic.RequestWeaponName", &GameLogicService::OnRequestWeaponName},
    {"GameLogic.RequestWeaponIndex", &GameLogicService::OnRequestWeaponIndex},
    {"RandomNumber.Get", &GameLogicService::OnRandomNumber},
    {"GameLogic.LoadPowerWeaponTweaks", &GameLogicService::OnLoadPowerWeaponTweaks},
    {"String.Substitute", &GameLogicService::OnSubstitute},
    {"String.SubstituteIndirect", &GameLogicService::OnSubstituteIndirect},
    {"GribSelect.WeaponSelected", &GameLogicService::OnGribSelectChoice},
    {"GribSelect.OptionSelected", &GameLogicService::OnGribSelectChoice},
    {"MysteryTeleport.End", &GameLogicService::OnMysteryTeleportEnd},
    {"GameLogic.SetNoFallDamage", &GameLogicService::OnSetNoFallDamage},
    {"RainAudio.Create", &GameLogicService::OnRainAudioCreate},
    {"EFMV.Play", &GameLogicService::OnPlayMovie},
    {"GameLogic.CreateBriefingBox", &GameLogicService::OnCreateBriefingBox},
    {"Game.BriefingDialogOkPressed", &GameLogicService::OnBriefingOkPressed},
    {"Gravestone.Create", &GameLogicService::OnGravestoneCreate},
    {"EFMV.Terminated", &GameLogicService::OnMovieTerminated},
    {"Earthquake.Start", &GameLogicService::OnEarthquakeStart},
    {"Armour.Collected", &GameLogicService::OnArmourCollected},
    {"GameLogic.PlaceObjects", &GameLogicService::OnPlaceObjects},
    {"GameLogic.PlaceMine", &GameLogicService::OnPlaceMine},
    {"GameLogic.PlaceOilDrum", &GameLogicService::OnPlaceOilDrum},
    {"GameLogic.CreateRandomMine", &GameLogicService::OnCreateRandomMine},
    {"GameLogic.CreateRandomOildrum", &GameLogicService::OnCreateRandomOildrum},
    {"GameLogic.CreateRandMineFactory", &GameLogicService::OnCreateRandMineFactory},
    {"GameLogic.CreateRandomTelepad", &GameLogicService::OnCreateRandomTelepad},
    {"GameLogic.CreateTelepad", &GameLogicService::OnCreateTelepad},
    {"GameLogic.PlaceTelepads", &GameLogicService::OnPlaceTelepads},
    {"GameLogic.StartMineFactory", &GameLogicService::OnStartMineFactory},
    {"GameLogic.CreateCrate", &GameLogicService::OnCreateCrate},
    {"GameLogic.ResetCrateParameters", &GameLogicService::OnResetCrateParameters},
    {"GameLogic.CrateShower", &GameLogicService::OnCrateShower},
    {"GameLogic.DropRandomCrate", &GameLogicService::OnDropRandomCrate},
    {"Crate.Collected", &GameLogicService::OnCrateCollected},
    {"GameLogic.CreateTrigger", &GameLogicService::OnCreateTrigger},
    {"GameLogic.ResetTriggerParams", &GameLogicService::OnResetTriggerParams},
    {"GameLogic.CreateAirstrike", &GameLogicService::OnCreateAirstrike},
    {"Explosion.Construct", &GameLogicService::OnExplosionConstruct},
    {"GameLogic.CreateTeamStatues", &GameLogicService::OnCreateTeamStatues},
    {"GameLogic.RespawnMine", &GameLogicService::OnRespawnMine},
    // Listened to so the names stay known to the rules; they ask nothing of them yet.
    {"GameLogic.CreateSentryGun", &GameLogicService::OnIgnored},
    {"GameLogic.CreateNuclearEffect", &GameLogicService::OnIgnored},
    {"Game.BriefingDialogNowOn", &GameLogicService::OnIgnored},
};

namespace {
// The ids of the table's names, resolved once per process (the vocabulary never changes).
MessageNameHandle sGameLogicServiceHandled[GameLogicService::kHandlerCount];
} // namespace

GameLogicService::GameLogicService()
{
    // A second instance takes over from the first, here and in the view that other code uses.
    gRules = this;
    ZNSetRuleServiceView(this);
}

GameLogicService::~GameLogicService()
{
    // Only the current instance clears the pointers. An older service destroyed after its
    // replacement was built must not disconnect the new one.
    if (gRules == this) {
        gRules = nullptr;
        ZNSetRuleServiceView(nullptr);
    }
}

GameLogicService* GameLogicService::Get()
{
    return gRules;
}

void GameLogicService::SetAttractModeRunning(bool running)
{
    gAttractModeRunning = running;
}

bool GameLogicService::IsAttractModeRunning()
{
    return gAttractModeRunning;
}

// Gives null for an index past the end as well as for an id whose task is gone, since a list can
// keep an id until the deletion message arrives.
BaseTask* GameLogicService::Lookup(const std::vector<TaskId>& list, uint32_t index)
{
    TaskManager* tasks = ZefGetTaskManager();
    if (index >= list.size() || tasks == nullptr)
        return nullptr;
    return tasks->GetTask(list[index]);
}

// Takes out one entry and keeps the order of the rest: removing 4 from 4, 7, 4 leaves 7, 4. An id
// that is not in the list changes nothing.
void GameLogicService::RemoveFirst(std::vector<TaskId>* list, int32_t task)
{
    const auto found = std::find(list->begin(), list->end(), TaskId(task));
    if (found != list->end())
        list->erase(found);
}

ZefResult GameLogicService::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first, and StartUp runs only when it succeeds. This branch returns
        // by itself, so the base does not see the initialise message twice.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        StartUp();
        SetWeaponCrateCollector(&CrateLogicEntity::CollectByMelee);
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Takes back the callback installed on initialise, so the weapon code does not call into
        // the crate rules after the service has been cleaned up. The interests are released here
        // too.
        SetWeaponCrateCollector(nullptr);
        m_hNoDropActivity.Reset();
        m_Interests.clear();
        m_EndingInterests.clear();
    } else if ((id & kMsgRegisteredBit) != 0 && EndingKindOf(id) >= 0) {
        // Ending messages are tested before the table, so a message that counts as an ending goes
        // to HandleEndOfGame and not to a table row.
        HandleEndOfGame(message);
    } else if ((id & kMsgRegisteredBit) != 0) {
        size_t which = 0;
        // The bound is tested first. Reaching kHandlerCount means that no row matches, and the
        // message then goes to the base class alone.
        while (which < kHandlerCount && !ZefIsMessage(id, sGameLogicServiceHandled[which]))
            ++which;
        if (which < kHandlerCount) {
            const Handler& handler = kHandlers[which];
            (this->*handler.Handle)(message);
        }
    }
    // Apart from initialise, messages reach the base class too, after the handler has run.
    return Service::HandleMessage(message);
}

// Numbers the table rows first and the ending names after them, so index kHandlerCount gives the
// first ending name. Past both it returns null, which lets a caller count up until null.
const char* GameLogicService::HandledMessageName(size_t index)
{
    if (index < kHandlerCount)
        return kHandlers[index].Name;
    // The subtraction cannot wrap, because smaller indexes have already returned.
    return index - kHandlerCount < kEndingCount ? EndingName(int32_t(index - kHandlerCount)) : nullptr;
}

// Counts the holders that really hold a registration. The list has a slot for each table row, so
// its size alone would also count names without an id and refused registrations.
size_t GameLogicService::CountRegisteredInterests() const
{
    size_t count = 0;
    for (const auto* list : {&m_Interests, &m_EndingInterests})
        for (const MessageInterestHolder& interest : *list)
            count += interest ? 1 : 0;
    return count;
}

// Prepares the service for a match: registers its messages, looks up the data values it reads
// often, resets the inventories and puts the state of the match back to its start.
void GameLogicService::StartUp()
{
    static_assert(std::size(kHandlers) == kHandlerCount);
    m_Interests.clear();
    // The list gets its full size before the loop, because each registration is given the address
    // of its slot, and growing the list later would move the slots.
    m_Interests.resize(kHandlerCount);
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        for (size_t i = 0; i < kHandlerCount; ++i) {
            // The handles outlive the service, so a later start finds them named and skips this
            // step.
            if (sGameLogicServiceHandled[i].GetName() == nullptr)
                sGameLogicServiceHandled[i].Init(kHandlers[i].Name);
            const int16_t messageId = sGameLogicServiceHandled[i].GetId(true);
            // A name without an id leaves its slot empty, and the remaining names are still
            // registered.
            if (messageId == -1)
                continue;
            const uint16_t interest = uint16_t(messageId);
            // the registry reports a refusal (no interests left) itself
            (void)registry->RegisterInterest(this, &interest, &m_Interests[i]);
        }
        RegisterEndingInterests(registry);
    }
    (void)ZNGetDataResource("ActiveGribIndex", &m_ActiveGribIndex);
    (void)ZNGetDataResource("GameLogic.SuddenDamageMode", &m_SuddenDamageMode);
    (void)ZNGetDataResource("GoodShotDamageThreshold", &m_GoodShotThreshold);
    (void)ZNGetDataResource("MaxRandomCrates", &m_MaxRandomCrates);

    ResetInventories();

    // These are set explicitly because the same instance may be initialised again and would
    // otherwise carry over flags, totals and task ids from the match before.
    m_bCrateShowerActive = false;
    m_bGunWaiting = false;
    m_bGoodShotDone = false;
    m_bBriefingOpen = false;
    m_bEndMoviePlaying = false;
    m_iGameOverOutcome = -1;
    m_idMineFactory = kNoTask;
    m_idCrateFlood = kNoTask;
    m_idEarthquake = kNoTask;
    m_EarthquakeEndRelay = 0;
    m_iFriendlyDamage = 0;
    m_iEnemyDamage = 0;
    gLongGameQuitSent = false;
    // The crate chances are worked out from the scheme data found at this moment.
    m_CrateChances.Rebuild(FindSchemeData());
}

int32_t GameLogicService::Update(uint32_t)
{
    // A random crate that was not dropped has stood for one update: the registry may now fall
    // to zero and announce the end of all activity.
    m_hNoDropActivity.Reset();
    // Runs after the no-drop activity has been released, so the active count it reads no longer
    // includes that one.
    DeathQueueStep();
    TaskManager* tasks = ZefGetTaskManager();
    // Without a task manager the time counts as 0.
    const uint32_t now = tasks != nullptr ? tasks->GetCurrentTime() : 0;
    // This message is repeated on each update past the limit while attract mode is on. The
    // long-game message below goes out once.
    if (gAttractModeRunning && now >= kAttractModeLimitMs)
        ZNBroadcastMessage<TaskMessage>(sQuitAttractMode);
    if (!gLongGameQuitSent && now >= kLongGameLimitMs) {
        gLongGameQuitSent = true;
        ZNBroadcastMessage<TaskMessage>(sQuitGame);
    }
    return int32_t(TaskManager::kTickMs);
}

// Lets the Grib at the front of the queue die when the rest of the game is quiet enough. At most
// one goes per update, so deaths follow one another and do not happen together.
void GameLogicService::DeathQueueStep()
{
    const uint32_t queued = uint32_t(m_aDeathQueue.size());
    if (queued == 0)
        return;
    const uint32_t active = ActiveObjectRegistrationService::GetActiveCount();
    // The data value may not have been found at start-up; the mode then counts as off.
    const bool suddenDamage = m_SuddenDamageMode && m_SuddenDamageMode->GetInt() != 0;
    // With 2 Gribs queued, an active count of 2 lets the first one die. A count of 3 or 4 does so
    // only while a gun is waiting, and a count of 5 only in sudden damage mode.
    if (!(active == queued || suddenDamage || (m_bGunWaiting && active <= queued + 2)))
        return;
    // A waiting gun allows for one death. The next one needs a new "GameLogic.GunWaiting" or one
    // of the other conditions.
    m_bGunWaiting = false;
    const TaskId first = m_aDeathQueue.front();
    // The entry is removed before the message is sent, so whatever the dying Grib sets off finds
    // the queue already up to date.
    m_aDeathQueue.erase(m_aDeathQueue.begin());
    const int16_t id = sTimeToDie.GetId(true);
    if (id != -1) {
        TaskMessage timeToDie{uint16_t(id)};
        (void)ZefSendTaskMessage(&timeToDie, first, false);
    }
}

// Keeps the number of payloads limited by removing the oldest, which stands at the front because
// new ones are added at the back. Exactly kMostRegisteredMines may stay; one more triggers a
// removal.
void GameLogicService::RegisterPayload(TaskId task)
{
    m_aPayloads.push_back(task);
    if (m_aPayloads.size() <= kMostRegisteredMines)
        return;
    // One removal per registration; the removed mine's "Payload.Deleted" takes it off the list.
    TaskManager* tasks = ZefGetTaskManager();
    // The oldest id may belong to a task that is already gone, and then there is nothing to
    // remove.
    if (tasks != nullptr && tasks->GetTask(m_aPayloads.front()) != nullptr)
        tasks->RemoveTask(m_aPayloads.front());
}

// The count includes empty entries, so GetBarracksTeam can still return null for an index below
// it.
uint32_t GameLogicService::GetBarracksTeamCount()
{
    const TeamDataColective* barracks = FindBarracks();
    return barracks != nullptr ? barracks->m_Teams.GetCount() : 0;
}

// The human flag is optional and is written only when a team is returned. A skill of 0 marks a
// human team.
StoredTeamData* GameLogicService::GetBarracksTeam(uint32_t index, bool* human)
{
    TeamDataColective* barracks = FindBarracks();
    if (barracks == nullptr)
        return nullptr;
    // The index is tested before the entry is read. An index past the end and an empty entry are
    // logged in the same way.
    if (index >= barracks->m_Teams.GetCount() || barracks->m_Teams[index] == nullptr) {
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Requesting invalid team\n";
        return nullptr;
    }
    StoredTeamData* team = barracks->m_Teams[index];
    if (human != nullptr)
        *human = team->m_Skill == 0;
    return team;
}

// Returns the first team with exactly this name, so a second team of the same name cannot be
// reached through here. A miss is not logged.
StoredTeamData* GameLogicService::FindBarracksTeam(const char* name)
{
    TeamDataColective* barracks = FindBarracks();
    if (barracks == nullptr || name == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < barracks->m_Teams.GetCount(); ++i) {
        StoredTeamData* team = barracks->m_Teams[i];
        if (team != nullptr && team->m_TeamName == name)
            return team;
    }
    return nullptr;
}

void GameLogicService::OnIgnored(TaskMessage*) {}

void GameLogicService::OnActivateSuddenDeath(TaskMessage*)
{
    // Only leaves a note in the network log; the request changes no state here.
    NetLog(__LINE__, "MsgActivateSuddenDeath");
}

// The five deletion handlers for crates, triggers, oil drums, payloads and bubbles work alike. The
// message carries the task id, one matching entry leaves the list, and a message of another kind
// or an unknown id changes nothing.
void GameLogicService::OnCrateDeleted(TaskMessage* message)
{
    if (const auto* task = ZefMessageAs<IntMessage>(message))
        RemoveFirst(&m_aCrates, task->GetValue());
}

void GameLogicService::OnTriggerDeleted(TaskMessage* message)
{
    if (const auto* task = ZefMessageAs<IntMessage>(message))
        RemoveFirst(&m_aTriggers, task->GetValue());
}

void GameLogicService::OnOilDrumDeleted(TaskMessage* message)
{
    if (const auto* task = ZefMessageAs<IntMessage>(message))
        RemoveFirst(&m_aOilDrums, task->GetValue());
}

// Also completes the removal that RegisterPayload starts when there are too many.
void GameLogicService::OnPayloadDeleted(TaskMessage* message)
{
    if (const auto* task = ZefMessageAs<IntMessage>(message))
        RemoveFirst(&m_aPayloads, task->GetValue());
}

void GameLogicService::OnBubbleDeleted(TaskMessage* message)
{
    if (const auto* task = ZefMessageAs<IntMessage>(message))
        RemoveFirst(&m_aBubbles, task->GetValue());
}

void GameLogicService::OnBubbleCreated(TaskMessage* message)
{
    if (const auto* bubble = ZefMessageAs<IntMessage>(message))
        m_aBubbles.push_back(bubble->GetValue());
}

// True when one bubble both counts this Grib as inside and contains the point. Two different
// bubbles that each meet one condition do not count.
bool GameLogicService::BubbleOfGribHolds(int32_t slot, const XVector3& point)
{
    // A negative slot would become a large unsigned number in the call to IsInside below.
    if (slot < 0)
        return false;
    for (uint32_t i = 0; i < GetBubbleCount(); ++i) {
        // The list holds whatever task a "Bubble.Created" named: only bubbles count.
        BaseTask* task = GetBubble(i);
        if (task == nullptr || !task->GetClass()->IsDerivedFrom(&BubbleTroubleLogicEntity::sClass))
            continue;
        const auto* bubble = static_cast<const BubbleTroubleLogicEntity*>(task);
        // Squared lengths are compared, which saves a square root. The test is strict: with a
        // radius of 5, a point offset by 3 and 4 gives 25 against 25 and lies outside.
        if (bubble->IsInside(uint32_t(slot)) &&
            (point - bubble->GetPosition()).LengthSquared() < bubble->GetRadiusSquared())
            return true;
    }
    return false;
}

void GameLogicService::OnMineFactoryDeleted(TaskMessage*)
{
    // A single factory is tracked, so the message is not checked for which one has gone.
    m_idMineFactory = kNoTask;
}

// Gribs die in the order in which they ask, because new ones join at the back and DeathQueueStep
// takes the front.
void GameLogicService::OnAddMeToDeathQueue(TaskMessage* message)
{
    const auto* record = ZefMessageAs<IntMessage>(message);
    if (record == nullptr)
        return;
    const TaskId task = record->GetValue();
    // A Grib dies once: queuing again would send it a second death.
    if (std::find(m_aDeathQueue.begin(), m_aDeathQueue.end(), task) != m_aDeathQueue.end())
        return;
    TaskManager* tasks = ZefGetTaskManager();
    // An id without a task would block the front of the queue for nothing, so the task must exist
    // at this point.
    if (tasks == nullptr || tasks->GetTask(task) == nullptr || m_aDeathQueue.size() >= kMostQueuedDeaths) {
        ZefReportErrorF("GameLogicService: task %d cannot queue to die (no such task, or the queue is full)\n",
                        int(task));
        return;
    }
    m_aDeathQueue.push_back(task);
}

// Covers a Grib that died while still waiting in the queue. If its id stayed, the queue length
// that DeathQueueStep compares with the active count would be too high.
void GameLogicService::OnGribDied(TaskMessage* message)
{
    if (const auto* task = ZefMessageAs<IntMessage>(message))
        RemoveFirst(&m_aDeathQueue, task->GetValue());
}

void GameLogicService::OnGunWaiting(TaskMessage*)
{
    // Stays set until the next death from the queue or a new start; the end of a turn does not
    // clear it.
    m_bGunWaiting = true;
}

void GameLogicService::OnAboutToWaterRise(TaskMessage*)
{
    // Kills made by the rising water earn no credit from here on. The end or the start of a turn
    // lifts this again.
    StatsSourceEntity::SetKillCreditSuspended(true);
}

// Puts back what belonged to a single turn: the crate shower, the good shot and its damage totals,
// gravity, walking speed and kill credit.
void GameLogicService::OnTurnEnded(TaskMessage*)
{
    NetLog(__LINE__, "MsgTurnEnded");
    m_bCrateShowerActive = false;
    m_bGoodShotDone = false;
    m_iFriendlyDamage = 0;
    m_iEnemyDamage = 0;
    float gravity = 1.0f;
    // Without a default value the gravity falls back to 1, so a change made for one turn does not
    // carry over to the next.
    if (ZefFailed(ZNGetDataFloat("Low.Gravity.GameDefault", &gravity)))
        gravity = 1.0f;
    (void)ZNSetDataFloat("Low.Gravity.Multiplier", gravity);
    float velocityScale = 1.0f;
    // The speed of the Gribs goes back to 1 unless the GribPot keeps it for the whole game. When
    // the pot cannot be read, nothing is kept and the speed is reset.
    if (ZefSucceeded(ZNGetDataFloat("Grib.VelocityScale", &velocityScale)) && velocityScale != 1.0f) {
        XContainer* record = nullptr;
        bool kept = false;
        if (ZefSucceeded(ZNGetDataContainer("GribPot", &record)) && record != nullptr &&
            record->GetClass()->IsDerivedFrom(&GribPotContainer::sClass)) {
            const auto* gribPot = static_cast<const GribPotContainer*>(record);
            kept = gribPot->m_PermanentQuickWalk || gribPot->m_GribsJumpOnly;
        }
        if (!kept)
            (void)ZNSetDataFloat("Grib.VelocityScale", 1.0f);
    }
    StatsSourceEntity::SetKillCreditSuspended(false);
    // The next turn's damage reports start afresh.
    StatsSourceEntity::ResetLastDamage();
}

// The player's part of the turn is over: poison and abduction take their toll once a turn, now,
// so that their damage is applied with the rest of the turn's. Every machine of a network game
// runs the same script, so every machine sends this at the same logical time.
void GameLogicService::OnEndTurn(TaskMessage*)
{
    // The end of a turn can be asked for more than once, and a second request must not poison the
    // Gribs again. The flag is set before the broadcast, so a request made during it is stopped as
    // well.
    if (m_bPoisonApplied)
        return;
    m_bPoisonApplied = true;
    ZNBroadcastMessage<TaskMessage>(sApplyPoison);
}

void GameLogicService::OnTurnStarted(TaskMessage*)
{
    // Cleared at the start of a turn and not at its end, so a late end request for the old turn
    // still does nothing.
    m_bPoisonApplied = false;
    // Also lifted in OnTurnEnded. Doing it here again covers a suspension that began after that
    // message.
    StatsSourceEntity::SetKillCreditSuspended(false);
    ZNInstallTurnFactoryWeapon();
    ZNBroadcastMessage<TaskMessage>(sCrateSpyUpdateTexts);
}

// Adds up the damage of one turn. OnTriggerGoodShot compares this total with the enemy one, and
// OnTurnEnded sets both back to zero.
void GameLogicService::OnFriendlyDamage(TaskMessage* message)
{
    if (const auto* damage = ZefMessageAs<IntMessage>(message))
        m_iFriendlyDamage = SaturatingAdd(m_iFriendlyDamage, damage->GetValue());
}

void GameLogicService::OnEnemyDamage(TaskMessage* message)
{
    if (const auto* damage = ZefMessageAs<IntMessage>(message))
        m_iEnemyDamage = SaturatingAdd(m_iEnemyDamage, damage->GetValue());
}

// Announces a good shot at most once per turn, when the enemy has lost more than the own side by
// over the threshold. Enemy damage 60, friendly damage 20 and a threshold of 30 give a margin of
// 40, which is enough; a margin of exactly 30 is not.
void GameLogicService::OnTriggerGoodShot(TaskMessage*)
{
    if (m_bGoodShotDone)
        return;
    const int32_t threshold = m_GoodShotThreshold ? m_GoodShotThreshold->GetInt() : 0;
    // Computed in 64 bits, because both totals can stand at the limits of 32 bits and their
    // difference would then overflow.
    const int64_t margin = int64_t(m_iEnemyDamage) - int64_t(m_iFriendlyDamage);
    // While more than two objects are active, nothing is sent and the flag stays clear, so a later
    // trigger in the same turn can still succeed.
    if (margin > threshold && ActiveObjectRegistrationService::GetActiveCount() <= 2) {
        m_bGoodShotDone = true;
        ZNBroadcastMessage<TaskMessage>(sGoodShot);
    }
}

// A child task of a class of a library above this one (sound, cut-scenes), when it is built in.
void GameLogicService::AddChildByClassName(const char* className)
{
    ZefClass* cls = ZefFindClassByName(className);
    // A class that is not built in is passed over without a report, so the game runs without its
    // sound or movies. The class test is needed for the cast below.
    if (cls == nullptr || !cls->IsDerivedFrom(&BaseTask::sClass))
        return;
    ZefPtr<BaseTask> task(static_cast<BaseTask*>(cls->CreateInstance()));
    // Running out of room is reported, unlike a missing class.
    if (task && ZNAddChildEntity(this, task.Get()) == kNoTask)
        ZefReportErrorF("GameLogicService: no room for a %s\n", className);
}

void GameLogicService::OnRainAudioCreate(TaskMessage*)
{
    AddChildByClassName("RainAudioEntity");
}

void GameLogicService::OnPlayMovie(TaskMessage*)
{
    int32_t active = 0;
    // A second movie is refused while one is active. When the value cannot be read, no movie is
    // taken to be running.
    if (ZefSucceeded(ZNGetDataInt("EFMV.Active", &active)) && active != 0)
        return;
    AddChildByClassName("EFMVMovieLogicEntity");
}

// Each request shows its pop-up, but only the first one pauses the game. Two boxes in a row
// therefore cause one pause, and the first OK ends it.
void GameLogicService::OnCreateBriefingBox(TaskMessage* message)
{
    const auto* record = ZefMessageAs<IntMessage>(message);
    if (record == nullptr)
        return;
    const int32_t popUp = record->GetValue();
    if (!m_bBriefingOpen) {
        // One pause per open briefing, so its OK undoes exactly what it did.
        m_bBriefingOpen = true;
        if (ZefAppBase* app = ZefAppBase::Get())
            app->Pause();
    }
    ZNBroadcastMessage<IntMessage>(sCreatePopUp, popUp);
}

void GameLogicService::OnBriefingOkPressed(TaskMessage*)
{
    // An OK without an open briefing must not undo a pause that something else asked for.
    if (!m_bBriefingOpen)
        return;
    m_bBriefingOpen = false;
    if (ZefAppBase* app = ZefAppBase::Get())
        app->Unpause();
}

// Takes position, orientation, style and value from the message and passes its own task id along
// with them. The result is ignored, so a grave that could not be made is not reported here.
void GameLogicService::OnGravestoneCreate(TaskMessage* message)
{
    const auto* grave = ZefMessageAs<GravestoneMessage>(message);
    if (grave == nullptr)
        return;
    (void)GraveStoneLogicEntity::Create(GetTaskId(), grave->m_Position, grave->m_Orientation, grave->m_Style,
                                        grave->m_Value);
}
