/*
 * Holds the process-wide application record and the few values kept beside it, and answers
 * questions about the game's scope, start menu and pause state. The record appears on the first
 * GetAppData call, while ZNPeekAppData and GetWorldCamera only look at it. Releasing it leaves the
 * window place, camera position, music byte and computer player options as they were.
 */
#include "code/brantle/data/access/AppData.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cstring>
#include <memory>

namespace {

std::unique_ptr<AppData> s_pAppData;
AppWindowPlace s_WindowPlace;
XVector3 s_ScreenCameraPosition{0.0f, 0.0f, 500.0f};
uint8_t s_AudioMusicOn = 1;
ZNComputerPlayerOptions s_ComputerPlayers;

} // namespace

AppData::AppData() = default;
AppData::~AppData() = default;

bool AppData::IsEditorStartup() const
{
    return std::strcmp(StartupName.c_str(), kEditorStartupName) == 0;
}

uint32_t AppData::GetGribMovementBits() const
{
    // The given bit is always set, so the result is nonzero even with all three switches off;
    // AltJump alone gives 0x80000001.
    return kGribMovementGiven | (AltJump ? kGribMovementAltJump : 0u) | (Jump2 ? kGribMovementJump2 : 0u) |
           (CliffStop ? kGribMovementCliffStop : 0u);
}

void AppData::TakeGribMovementBits(uint32_t bits)
{
    if ((bits & kGribMovementGiven) == 0)
        return;
    // Saved only on the first take: a second set of host bits must not overwrite the guest's own
    // switches with the host's earlier ones.
    if (OwnGribMovement == 0)
        OwnGribMovement = GetGribMovementBits();
    SetGribMovement(bits);
}

void AppData::RestoreOwnGribMovement()
{
    if (OwnGribMovement == 0)
        return; // nothing taken: nothing to give back
    SetGribMovement(OwnGribMovement);
    // Zero marks nothing as taken, so a second restore does nothing and the next take saves
    // afresh.
    OwnGribMovement = 0;
}

void AppData::SetGribMovement(uint32_t bits)
{
    AltJump = (bits & kGribMovementAltJump) != 0;
    Jump2 = (bits & kGribMovementJump2) != 0;
    CliffStop = (bits & kGribMovementCliffStop) != 0;
}

AppData* GetAppData()
{
    if (!s_pAppData)
        s_pAppData = std::make_unique<AppData>();
    return s_pAppData.get();
}

AppData* ZNPeekAppData()
{
    return s_pAppData.get();
}

void ZNReleaseAppData()
{
    s_pAppData.reset();
}

XUnknown* GetWorldCamera()
{
    return s_pAppData ? s_pAppData->WorldCamera.Get() : nullptr;
}

AppWindowPlace& ZNGetAppWindowPlace()
{
    return s_WindowPlace;
}

XVector3& ZNGetScreenCameraPosition()
{
    return s_ScreenCameraPosition;
}

uint8_t& ZNGetAudioMusicOn()
{
    return s_AudioMusicOn;
}

static int32_t GameScope()
{
    int32_t scope = kGameScopeLocal;
    // Without the value the game is a local one.
    (void)ZNGetDataInt("Game.Scope", &scope);
    return scope;
}

bool IsLocalGame()
{
    // A scope outside 0 to 2 makes all three of these tests false.
    return GameScope() == kGameScopeLocal;
}

bool IsLanGame()
{
    return GameScope() == kGameScopeLan;
}

bool IsInternetGame()
{
    return GameScope() == kGameScopeInternet;
}

ZefResult SetGameScope(int32_t scope)
{
    return ZNSetDataInt("Game.Scope", scope);
}

const char* GetStartMenuName()
{
    // This makes the record if needed; a configured name is returned as a pointer into it, so do
    // not keep it past ZNReleaseAppData.
    const AppData* data = GetAppData();
    return data->StartMenuName.IsEmpty() ? "ZNFE.MainMenu" : data->StartMenuName.c_str();
}

bool ZNIsTaskManagerPaused()
{
    const TaskManager* manager = ZefGetTaskManager();
    return manager != nullptr && manager->IsPaused();
}

ZNComputerPlayerOptions& ZNGetComputerPlayerOptions()
{
    return s_ComputerPlayers;
}

void SetSelfTestStart()
{
    GetAppData()->NoFrontEnd = true;
    s_ComputerPlayers.AllComputerPlayers = true;
}
