/*
 * Holds one file-level slot for each game service and forwards calls to whatever is installed
 * there. A provider puts its pointer or function in through a setter; callers either fetch it with
 * a getter and test it for null themselves, or use a forwarding function that does the test and
 * supplies the fallback answer. The two functions that add tasks work through the task manager
 * instead, and the heightmap extent is fixed data that needs no provider. The slots are plain
 * globals without locking.
 */
#include "code/brantle/data/shared/ZNGameServices.h"

#include "code/brantle/data/shared/ZNCameraPosition.h"
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/text/XString.h"

namespace {

// Borrowed pointers: nothing here deletes a provider, and the interfaces' protected destructors
// prevent it. A provider has to clear its slot before it is destroyed, or the next forwarded call
// reaches a dead object.
ZNUnlockableDirectory* gUnlockables = nullptr;
ZNSchemeCoder* gSchemeCoder = nullptr;
ZNHeightmapCells* gHeightmap = nullptr;
ZNGribManagerView* gGribManager = nullptr;
ZNFactoryWeaponInstaller gFactoryWeaponInstaller = nullptr;
ZNSaveGameWriter gSaveGameWriter = nullptr;
ZNRestartRequester gRestartRequester = nullptr;
ZNRumbleStarter gRumbleStarter = nullptr;
ZNMissionProgress* gMissionProgress = nullptr;
ZNFE_MenuStack* gMenuHistory = nullptr;
ZNParticleEffects* gParticleEffects = nullptr;
ZNCutSceneActing* gCutSceneActing = nullptr;
ZNCutSceneHud* gCutSceneHud = nullptr;
ZNCameraDirector* gCameraDirector = nullptr;
ZNControlGroups* gControlGroups = nullptr;
ZNRuleServiceView* gRuleService = nullptr;
ZNNetworkLog* gNetworkLog = nullptr;
bool gGunBetweenShots = false;

constexpr uint32_t kHeightmapCells = 100;

} // namespace

// Like the other setters, this overwrites the slot without looking at what it held. When one
// provider replaces another, the old one must clear the slot before the new one installs itself,
// otherwise the late null removes the new provider.
void ZNSetUnlockableDirectory(ZNUnlockableDirectory* directory)
{
    gUnlockables = directory;
}

ZNUnlockableDirectory* ZNGetUnlockableDirectory()
{
    return gUnlockables;
}

void ZNSetSchemeCoder(ZNSchemeCoder* coder)
{
    gSchemeCoder = coder;
}

void ZNSetHeightmapCells(ZNHeightmapCells* cells)
{
    gHeightmap = cells;
}

void ZNSetGribManagerView(ZNGribManagerView* view)
{
    gGribManager = view;
}

void ZNSetRuleServiceView(ZNRuleServiceView* view)
{
    gRuleService = view;
}

TaskId ZNAddWorldObject(BaseTask* task)
{
    TaskManager* manager = ZefGetTaskManager();
    if (task == nullptr || manager == nullptr)
        return kNoTask;
    TaskId parent = gRuleService != nullptr ? gRuleService->GetRuleServiceTask() : kNoTask;
    // The rule service may report no task, or an id the manager no longer finds; both fall back to
    // the root so that the object still gets a parent.
    if (parent == kNoTask || manager->GetTask(parent) == nullptr)
        parent = kRootTaskId;
    return manager->AddTask(task, parent);
}

void ZNRegisterMine(TaskId task)
{
    if (gRuleService != nullptr)
        gRuleService->RegisterMine(task);
}

uint32_t ZNGetPayloadCount()
{
    return gRuleService != nullptr ? gRuleService->GetPayloadCount() : 0;
}

void ZNCreateFallingMine(const XVector3& position, const XVector3& graphicPosition, const XVector3& velocity)
{
    if (gRuleService != nullptr)
        gRuleService->CreateFallingMine(position, graphicPosition, velocity);
}

void ZNCreateHealthCrateAt(const XVector3& position)
{
    if (gRuleService != nullptr)
        gRuleService->CreateHealthCrateAt(position);
}

bool ZNBlastReachesBubbledGrib(int32_t slot, const XVector3& source)
{
    return gRuleService != nullptr && gRuleService->BubbleOfGribHolds(slot, source);
}

void ZNSetCameraDirector(ZNCameraDirector* director)
{
    gCameraDirector = director;
}

void ZNSetControlGroups(ZNControlGroups* groups)
{
    gControlGroups = groups;
}

ZNControlGroups* ZNGetControlGroups()
{
    return gControlGroups;
}

ZNCameraDirector* ZNGetCameraDirector()
{
    return gCameraDirector;
}

bool ZNGetCameraPosition(XVector3* position)
{
    // The camera fills a local state, so the caller's position is written only after the query has
    // succeeded.
    ZNLogicalCameraState state;
    if (position == nullptr || gCameraDirector == nullptr || !gCameraDirector->GetCurrentCameraState(&state))
        return false;
    *position = state.Position;
    return true;
}

void ZNSetNetworkLog(ZNNetworkLog* log)
{
    gNetworkLog = log;
}

ZNNetworkLog* ZNGetNetworkLog()
{
    return gNetworkLog;
}

int32_t ZNGetActiveGribEntitySlot()
{
    return gGribManager != nullptr ? gGribManager->GetActiveGribSlot() : -1;
}

void ZNSetFactoryWeaponInstaller(ZNFactoryWeaponInstaller installer)
{
    gFactoryWeaponInstaller = installer;
}

void ZNInstallTurnFactoryWeapon()
{
    if (gFactoryWeaponInstaller != nullptr)
        gFactoryWeaponInstaller();
}

void ZNSetSaveGameWriter(ZNSaveGameWriter writer)
{
    gSaveGameWriter = writer;
}

// By the HRESULT convention S_FALSE counts as a success code, so a caller that must know a writer
// really ran has to compare the result itself.
ZefResult ZNWriteSaveGame()
{
    return gSaveGameWriter != nullptr ? gSaveGameWriter() : S_FALSE;
}

void ZNSetMissionProgress(ZNMissionProgress* progress)
{
    gMissionProgress = progress;
}

ZNMissionProgress* ZNGetMissionProgress()
{
    return gMissionProgress;
}

void ZNSetCutSceneActing(ZNCutSceneActing* acting)
{
    gCutSceneActing = acting;
}

ZNCutSceneActing* ZNGetCutSceneActing()
{
    return gCutSceneActing;
}

void ZNSetCutSceneHud(ZNCutSceneHud* hud)
{
    gCutSceneHud = hud;
}

ZNCutSceneHud* ZNGetCutSceneHud()
{
    return gCutSceneHud;
}

void ZNSetParticleEffects(ZNParticleEffects* effects)
{
    gParticleEffects = effects;
}

ZNParticleEffects* ZNGetParticleEffects()
{
    return gParticleEffects;
}

void ZNSetMenuHistory(ZNFE_MenuStack* history)
{
    gMenuHistory = history;
}

ZNFE_MenuStack* ZNGetMenuHistory()
{
    return gMenuHistory;
}

void ZNSetRestartRequester(ZNRestartRequester requester)
{
    gRestartRequester = requester;
}

void ZNRequestRestart()
{
    if (gRestartRequester != nullptr)
        gRestartRequester();
}

void ZNSetRumbleStarter(ZNRumbleStarter starter)
{
    gRumbleStarter = starter;
}

void ZNStartRumble(uint8_t light, uint8_t heavy, const XVector3& position, int32_t durationMs)
{
    if (gRumbleStarter != nullptr)
        gRumbleStarter(light, heavy, position, durationMs);
}

int32_t ZNGetGribSlotOfTask(TaskId task)
{
    return gGribManager != nullptr ? gGribManager->GetGribSlotOfTask(task) : -1;
}

// A null clip is dropped here, so the provider never has to handle one.
void ZNPlayGribAnimation(TaskId task, const char* clip)
{
    if (gGribManager != nullptr && clip != nullptr)
        gGribManager->PlayGribAnimation(task, clip);
}

void ZNSetGunBetweenShots(bool waiting)
{
    gGunBetweenShots = waiting;
}

bool ZNIsGunBetweenShots()
{
    return gGunBetweenShots;
}

namespace {
ZNThinkingQuery gThinkingQuery = nullptr;
} // namespace

void ZNSetComputerThinkingQuery(ZNThinkingQuery query)
{
    gThinkingQuery = query;
}

bool ZNIsComputerThinking()
{
    return gThinkingQuery != nullptr && gThinkingQuery();
}

// The parent is named by its task id, so it should already be in the task manager. Unlike
// ZNAddWorldObject, there is no fallback to the root.
TaskId ZNAddChildEntity(BaseTask* self, BaseTask* task)
{
    TaskManager* manager = ZefGetTaskManager();
    if (self == nullptr || task == nullptr || manager == nullptr)
        return kNoTask;
    return manager->AddTask(task, self->GetTaskId());
}

void ZNGetCurrentSchemeCode(XString* text)
{
    if (text == nullptr)
        return;
    *text = "";
    // Cleared a second time because a coder that fails may already have written part of the code
    // into the text.
    if (gSchemeCoder != nullptr && ZefFailed(gSchemeCoder->GetSchemeCode(text)))
        *text = "";
}

// Each output is optional, and the answer is the same whether or not a heightmap is installed. The
// 3000 units along x and z over 100 cells make 30 units per cell.
void GetHeightmapExtent(XVector3* minimum, XVector3* maximum, uint32_t* cellsX, uint32_t* cellsZ)
{
    if (minimum != nullptr)
        *minimum = XVector3{-1500.0f, -26.0f, -1500.0f};
    if (maximum != nullptr)
        *maximum = XVector3{1500.0f, 70.0f, 1500.0f};
    if (cellsX != nullptr)
        *cellsX = kHeightmapCells;
    if (cellsZ != nullptr)
        *cellsZ = kHeightmapCells;
}

void ZNSetLandRegionDirty(uint32_t region)
{
    if (gHeightmap == nullptr)
        return;
    // For example, 0x0A080502 unpacks from the low byte up to columns 2 to 8 and rows 5 to 10,
    // which is 7 x 6 = 42 cells with the bounds included.
    gHeightmap->MarkCellsChanged(uint8_t(region), uint8_t(region >> 8), uint8_t(region >> 16), uint8_t(region >> 24));
}
