#pragma once
// ZNGribManagerService: the per-game service that owns the Gribs of a match. It creates one
// ZNGribLogicEntity per active slot on "GribManager.Reinitialise", places each at a spawn point,
// keeps the turn order (allied groups take turns in a fixed cycle, teams within a group, Gribs
// within a team), activates the Grib whose turn begins, relays the control input to it, hands
// "GameLogic.ApplyDamage" and "Land.NewShape" to every Grib, and carries out surrender, respawn
// and removal. The free accessors below reach it through its singleton and answer "none" without
// it. Main thread only; it draws from the logic random generator at fixed steps, logged or not.
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <vector>

class GribDataContainer;
class GribPresentation;
class ZNGribLogicEntity;

class ZNGribManagerService : public Service, public ZNGribManagerView
{
    ZEF_DECLARE_CLASS(ZNGribManagerService, Service, "{6A1D5C0E-3B47-4E2A-9F61-2C8D7B45E913}")
public:
    ZNGribManagerService();
    ~ZNGribManagerService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    static ZNGribManagerService* Get();

    // The speech line of the praise for a good shot.
    static constexpr const char* kGoodShotCheer = "Cheer";

    // ZNGribManagerView.
    int32_t GetActiveGribSlot() override { return m_ActiveGrib; }
    int32_t GetGribSlotOfTask(TaskId task) override;
    void PlayGribAnimation(TaskId task, const char* clip) override;

    void InitialiseGribs();
    void SpawnGrib(int32_t grib);
    void UnspawnGrib(int32_t grib);
    void RespawnGrib(int32_t grib);
    void PlaceGribAtSpawnPoint(int32_t grib);
    void InitialiseAlliedGroups();
    // The turn order: the next Grib to play, -1 when no allied group has a team left.
    int32_t ChooseNextGrib(int32_t last, bool sameTeam);
    void ActivateNextGrib(bool sameTeam);
    void SurrenderTeam(int32_t team);
    int32_t CountActiveAlliances();
    void FindSurvivingTeam();
    void TriggerTurnReaction();
    // "Grib.GoodShot": a team mate of the turn's Grib says kGoodShotCheer.
    void CheerGoodShot();
    void RemoveAllGribs();

    ZNGribLogicEntity* GetGribEntity(int32_t grib) const;
    // The drawing of the Grib in the slot; none for an empty slot or an undrawn Grib.
    GribPresentation* PresentationOf(int32_t grib) const;
    int32_t GetLastActiveGrib() const { return m_LastActiveGrib; }
    const std::vector<int32_t>& GetTeamQueue(int32_t team) const { return m_TeamGribQueues[team & 3]; }
    const std::vector<int32_t>& GetAlliedGroupQueue(int32_t group) const { return m_AlliedGroupTeamQueues[group & 3]; }

private:
    void StartUp();
    void InitialiseGribPositions();
    void RemoveGribFromQueues(int32_t grib);
    bool TeamTakesTurn(int32_t team) const;
    // Draws one logic random value at a logged step (drawn whether or not the log is on).
    uint32_t LoggedDraw(const char* text);
    void ReportDroppedInput(uint16_t id, const char* why);
    void HandToAllGribs(TaskMessage* message);
    void OnWaterLevelChanged();
    static int32_t WaterLevelHookCallback(XDataResource* resource, uintptr_t user);

    ZefPtr<ZNGribLogicEntity> m_Gribs[kGribSlotCount];
    int32_t m_ActiveGrib = -1;
    int32_t m_LastActiveGrib = -1;
    // Input that found no Grib has been logged in this turn.
    bool m_DroppedInputReported = false;
    std::vector<int32_t> m_TeamGribQueues[kTeamSlotCount];
    std::vector<int32_t> m_AlliedGroupTeamQueues[kAlliedGroupCount];
    uint32_t m_uFirstAlliedGroup = 0;
    std::vector<MessageInterestHolder> m_Interests;
    ZefPtr<DataUpdateHook> m_WaterHook;
    int32_t m_IdleCountdown = 0;
    int32_t m_IdleEventIndex = 0;
};

// The accessors the rest of the game calls.
ZNGribLogicEntity* GetActiveGrib();
const GribDataContainer* GetActiveGribData();
GribDataContainer* EditActiveGribData(GameDataWriteHandle* handle);
const GribDataContainer* GetManagedGribData(int32_t grib);
GribDataContainer* EditManagedGribData(int32_t grib, GameDataWriteHandle* handle);
ZNGribLogicEntity* GetGrib(int32_t grib);
TaskId GetActiveGribEntityId();
void SendMessageToActiveGrib(TaskMessage* message);
void SendMessageToGrib(int32_t grib, TaskMessage* message);
// The line-of-sight table of the acting scenes, kept symmetric; filled by the drawing's sweep and
// read only by the drawing (never by match logic). Slots outside 0-15 are ignored and never see.
void SetGribsSeeEachOther(uint32_t a, uint32_t b, bool see);
bool CanGribsSeeEachOther(uint32_t a, uint32_t b);
bool IsActiveGribBusy();
int32_t CountActiveTeams();
// Speech and acting through the Gribs' graphics: whether any Grib's voice plays, silencing every
// Grib, and the scene manager's actor slot of a Grib's graphic (255 when it has none).
bool IsAnyGribSpeaking();
void StopAllGribSpeech();
uint8_t GetGribActorSlot(int32_t grib);
