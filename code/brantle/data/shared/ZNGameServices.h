#pragma once
// What the data model and the match logic ask of game services that live in other libraries
// (the mission service, the scheme control service, the landscape's heightmap, the Grib manager,
// the camera manager, the network debug log). Each installs its provider here while it runs and
// removes it (null) when it stops; an absent provider means the service is not running, and
// every query then has a stated answer. Main thread only.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/base/ZefTypes.h"
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class BaseTask;
class EFMV_BaseEventContainer;
class XDataResource;
class XGraphicalInstanceCore;
class ZNFE_MenuStack;

// The mission service's list of unlockable items.
class ZNUnlockableDirectory
{
public:
    // S_OK and the data resource of the unlockable item of that name (exact text); E_FAIL and
    // an empty holder when the list has none.
    virtual ZefResult FindUnlockable(const char* name, ZefPtr<XDataResource>* resource) = 0;

protected:
    ~ZNUnlockableDirectory() = default;
};

// The mission service's record of single-player progress, as the end of a game reports to it.
class ZNMissionProgress
{
public:
    // A story mission was won: 0 when it was the last mission of the story, else 1.
    virtual uint32_t MissionCompleted() = 0;
    // A tutorial was won ("ZND.CurrentTutorial").
    virtual void TutorialCompleted() = 0;
    // A challenge was won ("ZND.CurrentTutorial", in "ElapsedRoundTime"): true for a new record.
    virtual bool ChallengeCompleted() = 0;
    // The record time in seconds of the challenge being played (99999 when it has none).
    virtual uint32_t GetCurrentChallengeRecord() = 0;

protected:
    ~ZNMissionProgress() = default;
};

// The scheme control service's encoding of the current scheme ("GM.SchemeData").
class ZNSchemeCoder
{
public:
    virtual ZefResult GetSchemeCode(XString* text) = 0;

protected:
    ~ZNSchemeCoder() = default;
};

// The heightmap entity of a heightmap level.
class ZNHeightmapCells
{
public:
    // Sets the changed bit of every cell of the region, bounds included.
    virtual void MarkCellsChanged(uint8_t firstColumn, uint8_t firstRow, uint8_t lastColumn, uint8_t lastRow) = 0;

protected:
    ~ZNHeightmapCells() = default;
};

// The Grib manager's view of the turn.
class ZNGribManagerView
{
public:
    // The slot index of the active Grib's logic entity, -1 while no Grib is active.
    virtual int32_t GetActiveGribSlot() = 0;
    // The slot index of the Grib whose logic entity has the task id, -1 when none has.
    virtual int32_t GetGribSlotOfTask(TaskId /*task*/) { return -1; }
    // Plays a one-shot clip on the Grib of the task id (nothing without its graphic).
    virtual void PlayGribAnimation(TaskId /*task*/, const char* /*clip*/) {}

protected:
    ~ZNGribManagerView() = default;
};

// The rule service of the match: the parent of the world objects the weapons launch (payloads,
// bombers), and the list of landmines it keeps to a limit.
class ZNRuleServiceView
{
public:
    // The rule service's own task (kNoTask before it has been added).
    virtual TaskId GetRuleServiceTask() = 0;
    // A landmine at its start, for the rule service's list.
    virtual void RegisterMine(TaskId /*task*/) {}
    // The live payloads on its list (mines among them), and a landmine that falls from the
    // position with the velocity (a mine factory's), drawn from the graphic position.
    virtual uint32_t GetPayloadCount() const { return 0; }
    virtual void CreateFallingMine(const XVector3& /*position*/, const XVector3& /*graphicPosition*/,
                                   const XVector3& /*velocity*/)
    {
    }
    // A health crate that parachutes down from the position (the doctor's strike).
    virtual void CreateHealthCrateAt(const XVector3& /*position*/) {}
    // Whether a bubble that holds the Grib slot also holds the point (a blast there reaches it).
    virtual bool BubbleOfGribHolds(int32_t /*slot*/, const XVector3& /*point*/) { return false; }

protected:
    ~ZNRuleServiceView() = default;
};

// What the turn-end check of a network game compares of the current logical camera.
struct ZNLogicalCameraState
{
    XString Name;
    XMatrix4 ViewMatrix{};
    XVector3 Position{};
    XVector3 TargetPosition{};
    XVector3 UpVector{};
};

// The camera manager's current named camera.
class ZNCameraDirector
{
public:
    // The CameraKind the match reads (lock-step: the named or entity camera the match shows, never
    // this machine's own view), -1 when no named camera is current.
    virtual int32_t GetCurrentCameraKind() = 0;
    // Writes the current camera's look-at point, position and view checksum to the network log.
    virtual void NetLogCurrentCam() = 0;
    // The current logical camera's name, view matrix, position, target and up vector; false,
    // leaving the state alone, when no logical camera is current.
    virtual bool GetCurrentCameraState(ZNLogicalCameraState* state) = 0;
    // The end of a game's views: let go of the camera that follows an entity, switch to the
    // named camera, follow the Grib of a slot (0 to 15). Nothing by default.
    virtual void StopEntityCamera() {}
    virtual void SetCamera(const char* /*name*/) {}
    virtual void TrackFlyingGrib(int32_t /*slot*/) {}
    // The cameras that follow an entity (a payload, the flood, a mine factory), by the name of the
    // camera record and the entity's task: a track camera on request, a chase or simple camera at
    // once. Nothing by default.
    virtual void RequestTrackCamera(const char* /*record*/, TaskId /*task*/) {}
    // A track camera request that is taken only while no other request is pending (a falling
    // crate's).
    virtual void RequestTrackCameraIfIdle(const char* /*record*/, TaskId /*task*/) {}
    virtual void StartChaseCamera(const char* /*record*/, TaskId /*task*/) {}
    virtual void StartSimpleCamera(const char* /*record*/, TaskId /*task*/) {}
    // Whether the world point is in the match's view (the logical eye, the same on every machine,
    // never this machine's own view); false without one.
    virtual bool IsOnWorldScreen(const XVector3& /*point*/) { return false; }

protected:
    ~ZNCameraDirector() = default;
};

// The CameraKind of a scripted camera flight.
constexpr int32_t kCameraKindPath = 14;

// The input translation's control groups as the weapons see them: whether the named group is
// enabled, and the girder's override (while set, only that group's keys translate; null: every
// group again). The input translation installs it while it lives.
class ZNControlGroups
{
public:
    virtual bool IsControlGroupEnabled(const char* name) = 0;
    virtual void SetGirderOverride(const char* group) = 0;

protected:
    ~ZNControlGroups() = default;
};

// The network debug log ("/NET_LOG"), one line per call naming the caller's source file and
// line and, when timed, the task-manager time. Installed only while the log is written, so a
// caller tests for it before building anything to log; the macros of the devtools library's
// NetworkDebugLog.h do that and pass the caller's own position. The typed forms write the text
// after a tab, then " : " and the value; Log is the untyped form and always timed.
class ZNNetworkLog
{
public:
    virtual void WriteLogLine(const char* sourceFile, int32_t sourceLine, const char* text, bool timed) = 0;
    virtual void Log(const char* sourceFile, int32_t sourceLine, const char* text) = 0;
    virtual void LogUnsigned(const char* sourceFile, int32_t sourceLine, const char* text, uint32_t value,
                             bool timed) = 0;
    virtual void LogInt(const char* sourceFile, int32_t sourceLine, const char* text, int32_t value, bool timed) = 0;
    virtual void LogFloat(const char* sourceFile, int32_t sourceLine, const char* text, float value, bool timed) = 0;
    virtual void LogVector(const char* sourceFile, int32_t sourceLine, const char* text, const XVector3& value,
                           bool timed) = 0;
    virtual void LogString(const char* sourceFile, int32_t sourceLine, const char* text, const char* value,
                           bool timed) = 0;

protected:
    ~ZNNetworkLog() = default;
};

void ZNSetUnlockableDirectory(ZNUnlockableDirectory* directory);
ZNUnlockableDirectory* ZNGetUnlockableDirectory();
// Installed by the mission service while it runs; null otherwise (a story win is then never the
// last mission, and no record time is known).
void ZNSetMissionProgress(ZNMissionProgress* progress);
ZNMissionProgress* ZNGetMissionProgress();
// The flow control's menu history, installed while the flow control runs; null otherwise.
void ZNSetMenuHistory(ZNFE_MenuStack* history);
ZNFE_MenuStack* ZNGetMenuHistory();
void ZNSetSchemeCoder(ZNSchemeCoder* coder);
void ZNSetHeightmapCells(ZNHeightmapCells* cells);
void ZNSetGribManagerView(ZNGribManagerView* view);
void ZNSetRuleServiceView(ZNRuleServiceView* view);
// Adds a world object launched by a weapon under the rule service's task (under the root task
// while no rule service runs); its id, or kNoTask when the task manager refuses it.
TaskId ZNAddWorldObject(BaseTask* task);
// Lists a landmine with the rule service; nothing without one.
void ZNRegisterMine(TaskId task);
// The rule service's live payload count (0 without one), and a falling mine made by it (nothing
// without one).
uint32_t ZNGetPayloadCount();
void ZNCreateFallingMine(const XVector3& position, const XVector3& graphicPosition, const XVector3& velocity);
// A parachuted health crate at the position; nothing without a rule service.
void ZNCreateHealthCrateAt(const XVector3& position);
// Whether a blow from the source reaches a Grib marked as inside a bubble: only from within a
// bubble that holds it (never without a rule service).
bool ZNBlastReachesBubbledGrib(int32_t slot, const XVector3& source);
void ZNSetCameraDirector(ZNCameraDirector* director);
ZNCameraDirector* ZNGetCameraDirector();
void ZNSetControlGroups(ZNControlGroups* groups);
ZNControlGroups* ZNGetControlGroups();
// The presentation a cut-scene asks for beside the match. The Grib scene player acts out the
// running cut-scene's Grib events (installed while it runs); the HUD graphic of a cut-scene, one at
// a time, is shown by the flow's graphic side (none in a program without it). Without them the
// cut-scene plays on without that presentation.
class ZNCutSceneActing
{
public:
    // One Grib event, for the cast member of its track.
    virtual void HandleMovieEvent(const EFMV_BaseEventContainer* event, uint32_t track) = 0;

protected:
    ~ZNCutSceneActing() = default;
};
void ZNSetCutSceneActing(ZNCutSceneActing* acting);
ZNCutSceneActing* ZNGetCutSceneActing();

class ZNCutSceneHud
{
public:
    // The named graphical resource, centred at (x, y), in place of the one shown before; nothing
    // is shown when the resource yields no instance.
    virtual void Show(const char* graphic, float x, float y) = 0;
    // Plays a clip on the graphic shown (nothing when none is), after the running clips when
    // queued, else in place of them.
    virtual void Animate(const char* clip, bool loop, bool queue) = 0;
    virtual void Hide() = 0;

protected:
    ~ZNCutSceneHud() = default;
};
void ZNSetCutSceneHud(ZNCutSceneHud* hud);
ZNCutSceneHud* ZNGetCutSceneHud();

// The particle effects of the world graphics, installed by its particle handler while it runs.
class ZNParticleEffects
{
public:
    // Starts the named effect at the position for the owner task; its id, 0 when none started.
    virtual uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId owner) = 0;
    // Starts the named effect at a locator of an instance (its origin for an empty locator) and
    // moving with it; its id, 0 when none started.
    virtual uint32_t CreateParticleEffectAt(XGraphicalInstanceCore* /*instance*/, const char* /*locator*/,
                                            const char* /*effect*/, TaskId /*owner*/)
    {
        return 0;
    }
    // A suspended effect emits nothing until resumed; ids that name no effect are ignored.
    virtual void SuspendParticleEffect(uint32_t /*effect*/, bool /*suspended*/) {}
    virtual void DeleteParticleEffect(uint32_t /*effect*/) {}

protected:
    ~ZNParticleEffects() = default;
};
void ZNSetParticleEffects(ZNParticleEffects* effects);
// Null while no particle handler runs (a match without a display).
ZNParticleEffects* ZNGetParticleEffects();
void ZNSetNetworkLog(ZNNetworkLog* log);
ZNNetworkLog* ZNGetNetworkLog();

// The slot of the active Grib's logic entity; -1 without a Grib manager or an active Grib.
int32_t ZNGetActiveGribEntitySlot();
// The slot of the Grib of a task id; -1 without a Grib manager or for a task that is no Grib.
int32_t ZNGetGribSlotOfTask(TaskId task);
// A one-shot clip on the Grib of a task id; nothing without a Grib manager.
void ZNPlayGribAnimation(TaskId task, const char* clip);
// Set by a gun whose shots are fired one by one while it waits between two of them: the turn
// clock holds and the damage of the last shot is applied meanwhile.
void ZNSetGunBetweenShots(bool waiting);
bool ZNIsGunBetweenShots();

// The weapons' set-up of the turn's factory weapon (the custom weapon the game's set-up holds for
// the active Grib's team), installed by the weapon library while it is built in; the rule service
// runs it at every turn start. Nothing runs while none is installed.
using ZNFactoryWeaponInstaller = void (*)();
void ZNSetFactoryWeaponInstaller(ZNFactoryWeaponInstaller installer);
void ZNInstallTurnFactoryWeapon();

// Whether a computer player is thinking over its turn (the Grib then shows its thinking effect),
// installed by the computer players while they run; false while none is installed.
using ZNThinkingQuery = bool (*)();
void ZNSetComputerThinkingQuery(ZNThinkingQuery query);
bool ZNIsComputerThinking();

// The save game's writer, installed by the application's data service while it runs; the rules
// write the save after a change that must last (a completed set of missions). S_FALSE while
// none is installed.
using ZNSaveGameWriter = ZefResult (*)();
void ZNSetSaveGameWriter(ZNSaveGameWriter writer);
ZefResult ZNWriteSaveGame();

// The flow control's restart request, installed by the flow control while it runs: the rules
// ask for the game to start again ("GameLogic.RestartGame"). Nothing happens while none is
// installed.
using ZNRestartRequester = void (*)();
void ZNSetRestartRequester(ZNRestartRequester requester);
void ZNRequestRestart();

// The controller's one-shot rumble, installed by the rumble service while it is built in: light and
// heavy motor strengths (0 to 255) felt for the milliseconds given, for a blow at the position.
// Nothing happens while none is installed, and nothing of it comes back into the match.
using ZNRumbleStarter = void (*)(uint8_t light, uint8_t heavy, const XVector3& position, int32_t durationMs);
void ZNSetRumbleStarter(ZNRumbleStarter starter);
void ZNStartRumble(uint8_t light, uint8_t heavy, const XVector3& position, int32_t durationMs);

// Adds the new task under the given one in the task manager; its id, or kNoTask when either
// task or the manager is missing or the manager refuses it.
TaskId ZNAddChildEntity(BaseTask* self, BaseTask* task);

// The current scheme as the scheme control service encodes it; an empty text when that service
// is not running.
void ZNGetCurrentSchemeCode(XString* text);

// The heightmap's extent: corners (-1500, -26, -1500) and (1500, 70, 1500), 100 x 100 cells.
void GetHeightmapExtent(XVector3* minimum, XVector3* maximum, uint32_t* cellsX, uint32_t* cellsZ);
// Marks the cells of the region (bytes first column, first row, last column, last row from the
// lowest byte up) as changed when a heightmap is present; nothing otherwise.
void ZNSetLandRegionDirty(uint32_t region);
