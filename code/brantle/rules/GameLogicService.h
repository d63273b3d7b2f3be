#pragma once
// The rule service of a match: the level script (which runs the turn order) and the world
// objects tell it by named messages what to do, and it carries the rules out: the lists of live
// world objects other subsystems read, the death queue (Gribs about to die are let die one at a
// time, once nothing else moves), the per-turn resets, the good shot, inventories and weapon
// delays, weapon names and random numbers answered through data values, string substitution,
// the briefing box and the smaller requests.
//
// Requests of the script carry their parameters in data values written just before the
// message, and the answer is in its data value when the broadcast returns. Everything that
// comes from a message or a data value is checked before it indexes anything; a refused
// request is logged once and changes nothing. One service per game, reached through Get; main
// thread only, and its handlers may be re-entered by the broadcasts they make.
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/rules/CrateChanceTable.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SchemeData;
class StoredTeamData;
class TeamDataColective;
class ZNFE_LevelDetails;
class TaskMessage;

class GameLogicService : public Service, public ZNRuleServiceView
{
    ZEF_DECLARE_CLASS(GameLogicService, Service, "{f9fb2e6e-d054-48a6-80a4-0db9893c977f}")
public:
    // Registered mines beyond this remove the oldest.
    static constexpr uint32_t kMostRegisteredMines = 24;
    // More Gribs than a match has never queue; the queue refuses beyond this.
    static constexpr uint32_t kMostQueuedDeaths = 64;
    // A demonstration game ends after five minutes; any game is quit after four hours.
    static constexpr uint32_t kAttractModeLimitMs = 300000;
    static constexpr uint32_t kLongGameLimitMs = 14400000;
    // The messages it handles.
    static constexpr size_t kHandlerCount = 67;
    // The tries of a random free place.
    static constexpr uint32_t kSpawnTries = 100;
    // A crate shower drops this many crates at once.
    static constexpr uint32_t kShowerCrates = 6;
    // Crates on the land at once; more are refused (the task table must keep room for weapons).
    static constexpr uint32_t kMostCrates = 128;

    GameLogicService();
    ~GameLogicService() override;

    // Every logic tick.
    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The running match's service, or null.
    static GameLogicService* Get();

    // The live world objects of each kind, oldest first: the count, and the entity at a list
    // position (null outside the list or when its task is gone).
    uint32_t GetCrateCount() const { return uint32_t(m_aCrates.size()); }
    BaseTask* GetCrate(uint32_t index) const { return Lookup(m_aCrates, index); }
    uint32_t GetTriggerCount() const { return uint32_t(m_aTriggers.size()); }
    BaseTask* GetTrigger(uint32_t index) const { return Lookup(m_aTriggers, index); }
    uint32_t GetOilDrumCount() const { return uint32_t(m_aOilDrums.size()); }
    BaseTask* GetOilDrum(uint32_t index) const { return Lookup(m_aOilDrums, index); }
    uint32_t GetPayloadCount() const override { return uint32_t(m_aPayloads.size()); }
    BaseTask* GetPayload(uint32_t index) const { return Lookup(m_aPayloads, index); }
    uint32_t GetBubbleCount() const { return uint32_t(m_aBubbles.size()); }
    BaseTask* GetBubble(uint32_t index) const { return Lookup(m_aBubbles, index); }
    // The telepads are listed by the pads themselves (they choose their destinations from it).
    uint32_t GetTelepadCount() const;
    BaseTask* GetTelepad(uint32_t index) const;

    // A landmine at its start: listed; beyond kMostRegisteredMines the oldest mine's task is
    // removed (its "Payload.Deleted" then takes it off the list).
    void RegisterPayload(TaskId task);
    // ZNRuleServiceView.
    TaskId GetRuleServiceTask() override { return GetTaskId(); }
    void RegisterMine(TaskId task) override { RegisterPayload(task); }
    void CreateFallingMine(const XVector3& position, const XVector3& graphicPosition, const XVector3& velocity) override
    {
        CreateFactoryMine(position, graphicPosition, velocity);
    }
    bool BubbleOfGribHolds(int32_t slot, const XVector3& point) override;
    // Creators of world objects list them here as they start.
    void RegisterCrate(TaskId task) { m_aCrates.push_back(task); }
    void RegisterTrigger(TaskId task) { m_aTriggers.push_back(task); }
    void RegisterOilDrum(TaskId task) { m_aOilDrums.push_back(task); }

    // The barracks ("DATA.TeamBarracks"), or null (logged) without them.
    static TeamDataColective* FindBarracks();

    // Placing world objects. A random free place for an object of the clearance radius whose
    // centre sits offset above the land: the point above it at the top of the land's box (where
    // the object starts and drops from); false after kSpawnTries places that are under water,
    // off the land or taken.
    bool FindRandomSpawnPosition(XVector3* position, float radius, const XVector3& offset);
    void CreateMine(const XVector3& position);
    void CreateFactoryMine(const XVector3& position, const XVector3& graphicPosition, const XVector3& velocity);
    void CreateOildrum(const XVector3& position);
    // A telepad of the group at the position, dropped to the ground there when fixed, else placed
    // at a random free place; a pad that finds no place is removed at once and not listed.
    void CreateTelepad(const XVector3& position, int32_t group, bool fixed);
    // A mine factory standing on the land below the position; the latest is the one started.
    void CreateMineFactory(const XVector3& position);
    // A mine's fuse: the least plus the fraction u (0-1) of the span (taken as unsigned).
    static int32_t MineFuse(int32_t minFuse, int32_t maxFuse, float u);
    // A crate from the "Crate." data values as they stand.
    void CreateCrate();
    // A crate chosen by the scheme's chances, unless the crate limit is reached, fewer than two
    // teams live or the chances are all 0: then a registration that ends at the next update
    // stands for it, so a script waiting for the end of all activity is not stuck.
    void CreateRandomCrate(uint32_t delayMs, bool showered, bool trackCamera);
    void CreateHealthCrateAt(const XVector3& position) override;
    // Mines, oil drums, telepads (and, when built in, mine factories) at the level's spawn
    // points of those names.
    void PlaceObjects();
    // The flood that mystery crates drive by their relayed "Flood." messages (when the flood is
    // built in): made at the first crate flood and kept, so that each message has one listener
    // and every crate flood raises the water once.
    void AddFloodEntity();
    TaskId GetCrateFloodId() const { return m_idCrateFlood; }
    // The "Crate." and "Trigger." creation values back to their defaults.
    static void ResetCrateParameters();
    static void ResetTriggerParameters();
    const CrateChanceTable& GetCrateChances() const { return m_CrateChances; }
    bool IsCrateShowerActive() const { return m_bCrateShowerActive; }

    // The stored teams of "DATA.TeamBarracks": the count (0, logged, without the barracks) and
    // a team by position (null, logged, outside them), human when its Skill is 0.
    static uint32_t GetBarracksTeamCount();
    static StoredTeamData* GetBarracksTeam(uint32_t index, bool* human);
    // The stored team of that name (exact text), or null.
    static StoredTeamData* FindBarracksTeam(const char* name);

    // The queue of Gribs waiting to die, first come first served.
    const std::vector<TaskId>& GetDeathQueue() const { return m_aDeathQueue; }
    bool IsBriefingOpen() const { return m_bBriefingOpen; }

    // Set by the flow while a demonstration game runs (it is quit after five minutes).
    static void SetAttractModeRunning(bool running);
    static bool IsAttractModeRunning();

    // The messages that end a game or a round, in this order.
    enum EndingKind : int32_t
    {
        kEndWin,
        kEndDraw,
        kEndDrawImmediately,
        kEndQuitGame,
        kEndRestartGame,
        kEndReplayRound,
        kEndMissionSuccess,
        kEndMissionSuccessDebug,
        kEndMissionFailure,
        kEndTutorialSuccess,
        kEndTutorialFailure,
        kEndTutorialEnd,
        kEndChallengeSuccess,
        kEndChallengeFailure,
    };
    static constexpr size_t kEndingCount = 14;
    // The names of every message the service handles: the table's, then the endings'; null past
    // the last.
    static const char* HandledMessageName(size_t index);
    // How many of those messages the service has registered its interest in.
    size_t CountRegisteredInterests() const;
    // The ending a message id names, or -1.
    static int32_t EndingKindOf(uint16_t messageId);
    static const char* EndingName(int32_t kind);

    // An ending message: stops the match ("FCS.GameOver" 1), counts the round and the rounds won,
    // publishes "FE.NextMenu" and "FE.WinString", pays the podium coins and leaves the game (the
    // game-over scene, the end movie or the front end). Once the game is over a second ending is
    // ignored, except a restart.
    void HandleEndOfGame(TaskMessage* message);
    // The outcome the game-over scene was started with (0 draw, 1 defeat, 2 victory), -1 before.
    int32_t GetGameOverOutcome() const { return m_iGameOverOutcome; }
    // The podium coins of the finished game: by the place each local team holds in the podium
    // values (10, 6, 4, 2), none for a team of another machine or one without a place, none at
    // all without a human team.
    static int32_t PodiumCoins();
    // Fills a language-bank template that must hold exactly count integer conversions (%d, %i or
    // %u, with flags, width, precision) besides "%%"; false, writing nothing, for any other
    // template, so it is never handed to printf unchecked.
    static bool FormatWithInts(char* out, size_t size, const char* format, const int32_t* values, size_t count);

private:
    struct Handler;
    static const Handler kHandlers[];

    static BaseTask* Lookup(const std::vector<TaskId>& list, uint32_t index);
    static void RemoveFirst(std::vector<TaskId>* list, int32_t task);

    void StartUp();
    void ResetInventories();
    void DeathQueueStep();
    void AddChildByClassName(const char* className);

    // Message handlers, one per row of the table in the source.
    void OnIgnored(TaskMessage* message);
    void OnActivateSuddenDeath(TaskMessage* message);
    void OnCrateDeleted(TaskMessage* message);
    void OnTriggerDeleted(TaskMessage* message);
    void OnOilDrumDeleted(TaskMessage* message);
    void OnPayloadDeleted(TaskMessage* message);
    void OnBubbleDeleted(TaskMessage* message);
    void OnBubbleCreated(TaskMessage* message);
    void OnMineFactoryDeleted(TaskMessage* message);
    void OnAddMeToDeathQueue(TaskMessage* message);
    void OnGribDied(TaskMessage* message);
    void OnGunWaiting(TaskMessage* message);
    void OnAboutToWaterRise(TaskMessage* message);
    void OnTurnEnded(TaskMessage* message);
    void OnTurnStarted(TaskMessage* message);
    void OnEndTurn(TaskMessage* message);
    void OnFriendlyDamage(TaskMessage* message);
    void OnEnemyDamage(TaskMessage* message);
    void OnTriggerGoodShot(TaskMessage* message);
    void OnDecrementWeaponDelays(TaskMessage* message);
    void OnDecrementInventory(TaskMessage* message);
    void OnDecrementInventoryId(TaskMessage* message);
    void OnDecInventoryIdIndex(TaskMessage* message);
    void OnAddInventory(TaskMessage* message);
    void OnIncrementInventory(TaskMessage* message);
    void OnClearInventories(TaskMessage* message);
    void OnRequestWeaponName(TaskMessage* message);
    void OnRequestWeaponIndex(TaskMessage* message);
    void OnRandomNumber(TaskMessage* message);
    void OnLoadPowerWeaponTweaks(TaskMessage* message);
    void OnSubstitute(TaskMessage* message);
    void OnSubstituteIndirect(TaskMessage* message);
    void OnGribSelectChoice(TaskMessage* message);
    void OnMysteryTeleportEnd(TaskMessage* message);
    void OnSetNoFallDamage(TaskMessage* message);
    void OnRainAudioCreate(TaskMessage* message);
    void OnPlayMovie(TaskMessage* message);
    void OnCreateBriefingBox(TaskMessage* message);
    void OnBriefingOkPressed(TaskMessage* message);
    void OnGravestoneCreate(TaskMessage* message);
    void OnMovieTerminated(TaskMessage* message);
    // World effects (GameLogicWorldEffects.cpp).
    void OnEarthquakeStart(TaskMessage* message);
    void OnArmourCollected(TaskMessage* message);
    // Placement (GameLogicPlacement.cpp).
    void OnPlaceObjects(TaskMessage* message);
    void OnPlaceMine(TaskMessage* message);
    void OnPlaceOilDrum(TaskMessage* message);
    void OnCreateRandomMine(TaskMessage* message);
    void OnCreateRandomOildrum(TaskMessage* message);
    void OnCreateRandMineFactory(TaskMessage* message);
    void OnCreateRandomTelepad(TaskMessage* message);
    void OnCreateTelepad(TaskMessage* message);
    void OnPlaceTelepads(TaskMessage* message);
    void OnStartMineFactory(TaskMessage* message);
    void OnCreateCrate(TaskMessage* message);
    void OnResetCrateParameters(TaskMessage* message);
    void OnCrateShower(TaskMessage* message);
    void OnDropRandomCrate(TaskMessage* message);
    void OnCrateCollected(TaskMessage* message);
    void OnCreateTrigger(TaskMessage* message);
    void OnResetTriggerParams(TaskMessage* message);
    void OnCreateAirstrike(TaskMessage* message);
    void OnExplosionConstruct(TaskMessage* message);
    void OnCreateTeamStatues(TaskMessage* message);
    void OnRespawnMine(TaskMessage* message);
    // A world object of a class built into another library (the mine factory, telepads, the
    // flood), added under the service; null when the class is not built in.
    BaseTask* AddWorldObjectByClassName(const char* className);
    void AddWorldObject(BaseTask* task, std::vector<TaskId>* list);
    int32_t CountLivingTeams() const;
    void AddMine(const XVector3& position, const XVector3& graphicPosition, const XVector3& velocity, bool fromFactory);
    // The working scheme "GM.SchemeData", or null.
    static SchemeData* FindSchemeData();

    void RegisterEndingInterests(MessageRegistrationService* registry);
    void ChooseAfterWin(int32_t team, std::string* nextMenu, std::string* winString);
    void StartGameOverScene(int32_t outcome);
    // A finished story mission, tutorial or challenge: its unlock and completion coins; 1 when it
    // completes the set (tutorials and challenges always report 1).
    static int32_t RunUnlocks(const std::string& gameType);
    // The coins for completing the level the n-th time (with the time trophy's bonus the first
    // time it is won), paid and shown; 0 for game types that pay none.
    static int32_t CompletionCoins(const std::string& level, const ZNFE_LevelDetails* details);
    // The menu after a mission success.
    static std::string WinMenu(const std::string& gameType, bool lastDone);
    // "ZND.MissionRecord": the round's time and the record time, minutes and seconds.
    static void MissionRecordText(uint32_t recordSeconds);
    static void PayPodiumCoins();

    std::vector<MessageInterestHolder> m_Interests;
    std::vector<MessageInterestHolder> m_EndingInterests;
    int32_t m_iGameOverOutcome = -1;
    ZefPtr<XDataResource> m_ActiveGribIndex;
    ZefPtr<XDataResource> m_SuddenDamageMode;
    ZefPtr<XDataResource> m_GoodShotThreshold;
    ZefPtr<XDataResource> m_MaxRandomCrates;
    bool m_bCrateShowerActive = false;
    bool m_bGunWaiting = false;
    bool m_bGoodShotDone = false;
    // Set once the turn's poison step was sent; a script may end a turn more than once.
    bool m_bPoisonApplied = false;
    // A run of refused crates is logged at its first.
    bool m_bCrateRefusalLogged = false;
    bool m_bBriefingOpen = false;
    bool m_bEndMoviePlaying = false;
    std::vector<TaskId> m_aCrates;
    std::vector<TaskId> m_aTriggers;
    std::vector<TaskId> m_aOilDrums;
    std::vector<TaskId> m_aPayloads;
    std::vector<TaskId> m_aBubbles;
    std::vector<TaskId> m_aDeathQueue;
    TaskId m_idMineFactory = kNoTask;
    TaskId m_idCrateFlood = kNoTask;
    TaskId m_idEarthquake = kNoTask;
    // The relayed end of the running earthquake (0: none).
    int32_t m_EarthquakeEndRelay = 0;
    CrateChanceTable m_CrateChances;
    // Stands for a random crate that was not dropped, until the next update.
    ActiveObjectHandle m_hNoDropActivity;
    int32_t m_iFriendlyDamage = 0;
    int32_t m_iEnemyDamage = 0;
};
