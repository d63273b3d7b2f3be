#include "code/brantle/flow/FlowControlService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNAudioBanks.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/SelfTestService.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/FlowHelpers.h"
#include "code/brantle/flow/FrontEndGraphic.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/InstalledLanguages.h"
#include "code/brantle/flow/LoadingScreen.h"
#include "code/brantle/flow/MissionService.h"
#include "code/brantle/flow/RumbleService.h"
#include "code/brantle/flow/TeamControlAdapter.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/flow/ZNGraphicalInstances.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/land/generators/RandomLandGenerators.h"
#include "code/brantle/net/ChatService.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/rules/StatsSummaryLogicEntity.h"
#include "engine/kernel/app/Zef3dAppBase.h"
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/dataresources/DataResourceKind.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/XResourceDescriptor.h"
#include "engine/resources/instances/XTextInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"
#include "engine/runtime/system/ZefEventLog.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstring>
#include <string>

namespace {

// Whether entering a phase shows the loading screen.
constexpr bool kPhaseShowsLoading[12] = {false, false, false, false, true, true,
                                         false, true,  false, false, true, false};
uint32_t s_PhaseEntries = 0;
uint32_t s_GamesStarted = 0;

const char* const kInterestNames[] = {
    "Tweaks.ReloadData",
    "FE.SetTheme",
    "FE.SetTimeOfDay",
    "TransitionComplete",
    "FE.ChangeMenu",
    "FCS.StartService",
    "GameLogic.SetGameScope",
    "FCS.StartMenu",
    "FCS.TerminalsSynced",
    "ZNMsg.ScrewMenu",
    "FE.MoviePlayingComplete",
    "Input.SomeInputFrom",
    "Input.MouseMoved",
    "GameLogic.GotoFrontEnd",
    "GameLogic.QuitGame",
    "FCS.TitleScreenFinished",
    "GameLogic.StartGame",
    "FCS.QuitApp",
    "FE.SetLevel",
    "App.Pause",
    "SpectateCam.AppPause",
    "App.Resume",
    "App.RetryMission",
    "FE.CheckCardOnBoot",
    "FE.SetAutoLoop",
    "FCS.QuitAttractMode",
    "DevFE.Level",
    "DevFE.Script",
    "DevFE.Theme",
    "DevFE",
    "ZNMsg.DoStoryMovieThenMenu",
    "ZNMsg.DoStoryMovie",
    "ZNMsg.ClearBanks",
};

XTextStream& InfoLog()
{
    return *ZefGetLogStream(kZefLogGameSet, kZefLogInformation);
}

void EventLog(const std::string& text)
{
    // a line the event log cannot take is lost to the log only
    (void)ZefEventLogSend(kZefEventTagText, text.c_str(), uint32_t(text.size()));
}

// The text a message carries: a menu action may send any form under a text message's name (a
// number, two texts, none), and only a text form holds a text (the first of two). Null for any
// other form, refused (logged once): the handler leaves things as they are.
const char* MessageText(TaskMessage* message)
{
    if (ZefMessageIs<TwoTextMessage>(message))
        return ZefMessageAs<TwoTextMessage>(message)->GetFirst();
    return ZefMessageTextEmptyIfNull(message);
}

void BroadcastPlain(const char* name)
{
    MessageNameHandle handle(name);
    ZNBroadcastMessage<TaskMessage>(handle);
}

void BroadcastText(const char* name, const char* text)
{
    MessageNameHandle handle(name);
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

void BroadcastInt(const char* name, int32_t value)
{
    MessageNameHandle handle(name);
    ZNBroadcastMessage<IntMessage>(handle, value);
}

void FreeInputOverride(uint32_t slot)
{
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(slot, nullptr);
}

bool IsEditor()
{
    return GetAppData()->IsEditorStartup();
}

} // namespace

const char* const FlowControlService::kGameServices[] = {
    "GraphicalSpawningService",
    "ParticleHandlerService",
    "LightingService",
    "AIService",
    "CameraManagerService",
    "GribScenePlayerService",
    "InitWorldLogicEntity",
    "HudService",
    "LogicalWeaponManagerService",
    "ZNGribManagerService",
    "ChatService",
    "NetworkIndicatorEntity",
    "GameLogicService",
    "ZNWeaponPanelLogicEntity",
    "TimerLogicEntity",
    "TablePopulationService",
    "FrontEndService",
    "PopUpService",
    "AimedWeaponLogicEntity",
    "SpectatorMasterLogicEntity",
    "GribpotService",
    // The collision table outlives every sphere's owner; its service empties it when the game's tasks go.
    "CollisionManagerService",
    nullptr,
};

const char* const FlowControlService::kMainMenuServices[] = {
    "GraphicalSpawningService",
    "SchemeControlService",
    "TeamControlService",
    "PopUpService",
    "TablePopulationService",
    "MoviePlayerService",
    "AutoRepeatService",
    "MenuBackgroundLandscapeEntity",
    "ZNFE_InterestCameraEntity", // the menus' camera follows the focus
    "ParticleHandlerService",
    "FrontEndService",
    nullptr,
};

FlowControlService::FlowControlService()
    : m_Overlay(std::make_unique<OverlayTexts>()), m_Materials(std::make_unique<LandMaterialTable>())
{
    ZNFlowHooks& hooks = ZNGetFlowHooks();
    hooks.IsStateChangeReady = [] {
        FlowControlService* flow = GetInstance();
        return flow != nullptr && flow->IsStateChangeReady();
    };
    hooks.EnterState = [] {
        if (FlowControlService* flow = GetInstance())
            flow->EnterState();
    };
    // Before the first phase: a quick start may run at once.
    ZNInstallTeamControlAdapter();
    InstallRandomLandGenerators();
    ZNSetFrontEndSceneFactory(&ZNMakeFrontEndGraphic);
}

FlowControlService::~FlowControlService()
{
    ZNFlowHooks& hooks = ZNGetFlowHooks();
    hooks.IsStateChangeReady = nullptr;
    hooks.EnterState = nullptr;
    ZNRemoveTeamControlAdapter();
    ZNSetFrontEndSceneFactory(nullptr);
    InputTranslationService::SetPauseMenuShown(false);
    RemoveWaitingText();
}

bool FlowControlService::IsGameOver() const
{
    return m_GameOver && m_GameOver->GetInt() == 1;
}

void FlowControlService::SetGameOver(uint8_t value)
{
    (void)ZNSetDataInt("FCS.GameOver", int32_t(value)); // banks without the flag have no game to end
}

void FlowControlService::LockRequests(bool locked)
{
    if (locked)
        m_Requests |= kRequestsLocked;
    else
        m_Requests &= uint8_t(~kRequestsLocked);
}

void FlowControlService::ResetAttractTimer()
{
    if (m_State != kFlowMainMenu)
        return;
    int32_t timeout = 0;
    if (m_MainMenuTimeout)
        timeout = m_MainMenuTimeout->GetInt();
    m_AttractDeadline = FlowNow() + uint32_t(timeout < 0 ? 0 : timeout);
}

void FlowControlService::ChooseFirstPhase()
{
    m_NextState = kFlowPublisherLogo;
    AppData* data = GetAppData();
    if (data->NoFrontEnd) {
        // The quick start's set-up command, through the mission service.
        BroadcastText("FE.Prepare", "QuickStart");
        // Until the mission service carries out the quick start, a level named on the command
        // line is set up here.
        if (!MissionService::kRunsSetUpCommands && data->LevelGiven)
            ZNSetUpLevelData();
        AppDataService::SetLanguage(0);
        m_NextState = kFlowInGame;
    }
    if (data->IsEditorStartup())
        m_State = m_NextState = kFlowInGame;
}

void FlowControlService::RequestState(int32_t phase, bool leave, bool fade, bool fadeUp)
{
    if ((m_Requests & kRequestsLocked) != 0)
        return;
    if (phase == kFlowInGame) {
        if ((m_Requests & kRestartRequested) == 0)
            ++s_GamesStarted;
        m_GameStartInProgress = true;
    } else if (phase == kFlowMainMenu) {
        m_MainMenuInitInProgress = true;
    }
    m_Transition = uint8_t((m_Transition & ~(kFadeUpAfterEnter | kUseFade)) | (fadeUp ? kFadeUpAfterEnter : 0) |
                           (fade ? kUseFade : 0));
    ReleasePressFireText();
    if (m_GameStartInProgress)
        m_Transition &= uint8_t(~kUseFade);
    if ((m_Transition & kUseFade) != 0) {
        m_Transition &= uint8_t(~kUseFade);
        m_Transition |= kWaitFadeDown;
        m_Transition = uint8_t((m_Transition & ~kLeaveOnFadeDown) | (leave ? kLeaveOnFadeDown : 0));
        m_NextState = phase;
        BroadcastPlain("TransitionFadeDown");
        return;
    }
    m_Transition &= uint8_t(~(kLeaveOnFadeDown | kWaitFadeDown));
    if (leave) {
        LeaveState();
        m_NextState = phase;
        return;
    }
    m_NextState = phase;
    EnterState();
}

void FlowControlService::LeaveState()
{
    if (TaskManager* tasks = ZefGetTaskManager())
        tasks->RemoveChildTasks(GetTaskId());
    m_ScriptTask = kNoTask;
    UnloadPhaseSoundBanks();
    m_Transition &= uint8_t(~kChangePending);
}

void FlowControlService::UnloadPhaseSoundBanks()
{
    ZNAudioBanks* audio = ZNGetAudioBanks();
    if (audio == nullptr)
        return;
    if (m_State == kFlowMainMenu) {
        audio->UnloadBank("mufronte");
        audio->UnloadBank("sfxfront");
    } else if (m_State == kFlowInGame) {
        for (const char* bank : {"cheer", "weapons", "streamfx"})
            audio->UnloadBank(bank);
        audio->UnloadLevelBanks();
        audio->UnloadSpeechBanks();
    }
}

void FlowControlService::GetNeededSections(std::vector<uint8_t>& needed)
{
    needed.assign(kSectionCount, 0);
    needed[46] = needed[47] = 1;
    // The loading screen's section is drawn only: without a display it stays unloaded, unless
    // something drawn (a HUD linked into a program without a display) has loaded it for itself.
    bool loadingLoaded = false;
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager())
        (void)resources->IsSectionLoaded(SectionId(0), &loadingLoaded); // a missing section is not loaded
    needed[0] = Zef3dAppBase::ShowsFrames() || loadingLoaded ? 1 : 0;
    switch (m_NextState) {
    case kFlowMainMenu:
        needed[2] = 1;
        break;
    case kFlowInGame: {
        needed[5] = 1;
        if (m_SkySection < kSectionCount)
            needed[m_SkySection] = 1;
        static const char* const kThemes[] = {"ARABIAN", "BUILDING", "CAMELOT", "PREHISTORIC", "WILDWEST"};
        for (uint32_t i = 0; i < 5; ++i)
            if (m_ThemeName == kThemes[i])
                needed[54 + i] = 1;
        MarkMaterialSections(needed);
        break;
    }
    case kFlowStoryMovie:
        needed[2] = 1;
        break;
    case kFlowCustom:
        needed[47] = 0;
        break;
    case kFlowDemoSplash:
        needed[447] = 1;
        break;
    default:
        break;
    }
}

void FlowControlService::MarkMaterialSections(std::vector<uint8_t>& needed)
{
    const char* materials = "";
    if (ZefFailed(ZNGetDataString("Land.Materials", &materials)) || materials == nullptr)
        materials = "";
    if (!(m_MaterialsRead == materials)) {
        m_MaterialsRead = materials;
        if (materials[0] == '\0')
            ParseLandMaterialText(nullptr, 0, *m_Materials); // no file: no materials
        else
            (void)LoadMaterialFile(materials, *m_Materials); // a missing file said so; the last table stays
    }
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr)
        return;
    for (const LandMaterialRow& row : *m_Materials) {
        for (const std::string& name : row) {
            if (name.empty())
                continue;
            XResourceDescriptor* found = resources->FindResource(name.c_str());
            if (found != nullptr && found->GetSectionId() < kSectionCount)
                needed[found->GetSectionId()] = 1;
        }
    }
}

void FlowControlService::SetThemeAndSky(const std::string& theme, uint16_t skySection)
{
    m_ThemeName = theme.c_str();
    m_SkySection = skySection;
}

bool FlowControlService::AreSectionsReady()
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr)
        return true;
    std::vector<uint8_t> needed;
    GetNeededSections(needed);
    const uint32_t count = std::min<uint32_t>(resources->GetSectionCount(), kSectionCount);
    bool ready = true;
    for (uint32_t s = 0; s < count; ++s) {
        bool loaded = false;
        if (needed[s] != 0 || ZefFailed(resources->IsSectionLoaded(SectionId(s), &loaded)) || !loaded)
            continue;
        bool unused = false;
        (void)resources->IsSectionUnused(SectionId(s), &unused); // unknown counts as in use: the swap waits for it
        if (unused)
            (void)resources->UnloadSection(SectionId(s)); // a section left loaded costs memory only
        else
            ready = false;
    }
    return ready;
}

bool FlowControlService::IsStateChangeReady()
{
    // A phase left in the middle of a frame (the fade's end) keeps its removed tasks, and the data
    // records they hold, until the frame is over: the next phase clears those banks only then.
    const TaskManager* tasks = ZefGetTaskManager();
    if (tasks != nullptr && tasks->HasUnreleasedTasks())
        return false;
    return (m_Transition & kChangePending) != 0 && (m_Transition & kUseFade) == 0 && !OwesLeave() &&
           m_State != m_NextState && AreSectionsReady();
}

void FlowControlService::SwapSections(const std::vector<uint8_t>& needed)
{
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources != nullptr) {
        const uint32_t count = std::min<uint32_t>(resources->GetSectionCount(), kSectionCount);
        for (uint32_t s = 0; s < count; ++s) {
            bool loaded = false;
            if (needed[s] == 0 && ZefSucceeded(resources->IsSectionLoaded(SectionId(s), &loaded)) && loaded) {
                (void)resources->UnloadSection(SectionId(s)); // a section left loaded costs memory only
                (void)ZNLoadingScreenStep();                  // a step while no screen is up draws nothing
            }
        }
    }
    LoadFlowBanks(true);
    if (!IsEditor())
        (void)ZNClearDataBank(18); // an absent bank has nothing to clear
    if (m_NextState == kFlowInGame) {
        int32_t round = 0;
        (void)ZNGetDataInt("GameOver.RoundNumber", &round); // none: the first round
        if (round == 0) {
            BroadcastPlain("Stats.Delete");
            BroadcastPlain("Stats.ResetMatch");
        }
        BroadcastPlain("Stats.ResetRound");
        // The last game's summaries are not shown for this one.
        StatsSummaryLogicEntity::ClearRoundList();
        StatsSummaryLogicEntity::ClearMatchLists();
    }
    if (resources != nullptr) {
        const uint32_t count = std::min<uint32_t>(resources->GetSectionCount(), kSectionCount);
        for (uint32_t s = 0; s < count; ++s) {
            bool loaded = false;
            if (needed[s] != 0 && ZefSucceeded(resources->IsSectionLoaded(SectionId(s), &loaded)) && !loaded) {
                if (ZefFailed(resources->LoadSection(SectionId(s))))
                    *ZefGetLog() << "FlowControlService: section " << s << " did not load\n";
                (void)ZNLoadingScreenStep(); // a step while no screen is up draws nothing
            }
        }
    }
}

void FlowControlService::EnterState()
{
    EventLog("FCS:Init " + std::to_string(++s_PhaseEntries));
    // Recorded input is kept per phase entry: the phase's clock starts again.
    ReplayMessageStoreService::PhaseEntered();
    ReleasePressFireText();
    if (m_NextState == kFlowQuit) {
        ZNSetAppQuitting(true);
        if (ZefAppBase* app = ZefAppBase::Get())
            (void)app->Quit(); // quitting is flagged above; the frame loop ends the program
    }
    // The menu's and the game's textures and display lists that nothing holds any more go now;
    // "/CACHEDATA" keeps the loaded files for the next phases (back to the menu, another game),
    // which then read none of them from disk again.
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager()) {
        resources->SetKeepCachedFiles(GetAppData()->CacheData);
        if (m_State == kFlowMainMenu || m_State == kFlowInGame)
            resources->PurgeCachedFiles();
    }
    EventLog("Loading Resources");
    std::vector<uint8_t> needed;
    GetNeededSections(needed);
    const int32_t next = m_NextState;
    ZNSetLoadingScreenTips(next == kFlowMainMenu || next == kFlowGameStart || next == kFlowInGame);
    m_LoadingShown = false;
    if (next >= 0 && next < 12 && kPhaseShowsLoading[next] && !ZNIsLoadingScreenShown()) {
        m_LoadingShown = ZefSucceeded(ZNShowLoadingScreen());
    }
    const bool menuMovieSwap =
        (m_State == kFlowMainMenu && next == kFlowStoryMovie) || (m_State == kFlowStoryMovie && next == kFlowMainMenu);
    if (!menuMovieSwap)
        SwapSections(needed);
    if ((m_Transition & kFadeUpAfterEnter) != 0) {
        BroadcastPlain("TransitionFadeUp");
        m_Transition &= uint8_t(~kFadeUpAfterEnter);
        m_Transition |= kWaitFadeUp;
    }
    AppDataService::ResetCameras();
    if ((next == kFlowMainMenu || next == kFlowInGame) && !ZNIsNetworkGame()) {
        AppData* data = GetAppData();
        uint32_t seed = data->LogicSeed;
        const SelfTestService* selfTest = next == kFlowInGame ? SelfTestService::GetInstance() : nullptr;
        uint32_t levelSeed = 0;
        if (IsAttractGameRunning())
            seed = 0;
        else if (selfTest != nullptr && selfTest->GetLevelSeed(&levelSeed))
            seed = levelSeed; // the one the self-test logged for the level, not the clock's (load moves it)
        else if (seed == 0)
            seed = uint32_t(ZefGetTimeMs());
        ZefLogicRandomSeed(seed);
        ZefGraphicsRandomSeed(seed);
    }
    m_PhaseLog.push_back(next);
    // The rules run a demo game without its players' input and its end-of-game screens.
    GameLogicService::SetAttractModeRunning(next == kFlowInGame && IsAttractGameRunning());
    const int32_t previous = m_State;
    switch (next) {
    case kFlowPublisherLogo:
        EventLog("Initialising Publisher Logo");
        m_Requests &= uint8_t(~kAttractGameRunning);
        InitLogo(kFlowPublisherLogo);
        break;
    case kFlowLegalScreen:
        EventLog("Initialising Legal Screen");
        InitLogo(kFlowLegalScreen);
        break;
    case kFlowMakerLogo:
        EventLog("Initialising Vantrel Logo");
        InitLogo(kFlowMakerLogo);
        break;
    case kFlowMemoryCardCheck:
        EventLog("Initialising Memory Card Check");
        BroadcastPlain("FE.CheckCardOnBoot");
        m_State = kFlowMemoryCardCheck;
        break;
    case kFlowMainMenu:
        EventLog("Initialising Main Menu");
        RumbleService::StopAllRumbles();
        (void)ZNSetDataInt("FE.Mode", 0); // banks without the front end have no mode to reset
        LoadFlowBanks(false);
        InitMainMenu();
        if (previous == kFlowInGame && !IsLocalGame())
            BroadcastPlain("GS.NetGameEnded");
        break;
    case kFlowGameStart:
        RequestState(kFlowInGame, false, false, false);
        break;
    case kFlowInGame:
        EventLog("Initialising In Game");
        m_State = kFlowInGame;
        (void)ZNSetDataInt("FE.Mode", 0); // banks without the front end have no mode to reset
        LoadFlowBanks(false);
        // The tweak bank just loaded afresh holds the theme's light and weather values the level's
        // set-up wrote: they are written again, or the chosen weather would never fall.
        SetUpThemeAndTimeOfDay();
        InitialiseGameServices();
        BroadcastText("GameLogic.GameLoadComplete", "LoadComplete");
        if (IsAttractGameRunning())
            ShowPressFireText();
        m_GameStartInProgress = false;
        BroadcastPlain("Music.FadeIn");
        break;
    case kFlowStoryMovie: {
        const char* movie = nullptr;
        if (ZefSucceeded(ZNGetDataString("ZND.StoryMovie", &movie)) && movie != nullptr && movie[0] != '\0') {
            EventLog("Initialising Story Movie");
            InitStoryMovie();
        }
        break;
    }
    case kFlowCustom:
        EventLog("Initialising Custom");
        m_State = kFlowCustom;
        break;
    case kFlowDemoSplash:
        CreateChild("ZNFE_DemoSplashScreenEntity");
        m_State = kFlowDemoSplash;
        break;
    default:
        break;
    }
    // The game is ready: the loading screen comes down, the start-up's too (it holds the active
    // scene bins to its own until it goes, so nothing of the phase would ever be drawn).
    if (m_LoadingShown || ZNIsLoadingScreenShown()) {
        (void)ZNHideLoadingScreen(); // shown, as just asked: cannot fail
        m_LoadingShown = false;
    }
    if (m_State == kFlowInGame && ZNIsNetworkGame()) {
        ShowWaitingText();
        m_WaitingCountdown = 0;
    }
    if (m_State == kFlowMainMenu)
        ResetAttractTimer();
}

void FlowControlService::InitLogo(int32_t phase)
{
    AppData* data = GetAppData();
    m_State = phase;
    if (data->LogoMovie && data->Movies) {
        m_Transition |= kMoviePlaying;
        CreateChild("MoviePlayerService");
        if (phase == kFlowPublisherLogo) {
            BroadcastText("Input.EnableGroup", "Menu");
            BroadcastPlain("FE.PlayPublisherMovie");
        } else if (phase == kFlowLegalScreen) {
            BroadcastPlain("FE.PlayLegalScreenMovie");
        } else {
            BroadcastPlain("FE.PlayVantrelMovie");
        }
        return;
    }
    // Without movies the logos pass straight on: 0, 1, 2, then the main menu.
    const int32_t next = phase == kFlowPublisherLogo ? kFlowLegalScreen
                         : phase == kFlowLegalScreen ? kFlowMakerLogo
                                                     : kFlowMainMenu;
    RequestState(next, true, false, false);
}

void FlowControlService::InitStoryMovie()
{
    if (GetAppData()->Movies) {
        m_Transition |= kMoviePlaying;
        CreateChild("MoviePlayerService");
        BroadcastPlain("ZNMsg.PlayStoryMovie");
    } else {
        m_Transition &= uint8_t(~kMoviePlaying);
    }
    m_State = kFlowStoryMovie;
}

void FlowControlService::InitMainMenu()
{
    m_State = m_NextState;
    ResetAttractTimer();
    (void)ZNSetDataInt("FE.UseMouse", 1); // the front end's options: banks without them have none to set
    CreateChild("ChatService");
    (void)ZNSetDataInt("FE.ShowMenuBackdrop", 0);
    // Back from a game to the menu the player left for it; a fresh history starts at the start
    // menu, with the language choice on top until a language is saved (a launch that hosts or
    // joins a network game skips it). With the texts of one language installed there is nothing
    // to choose: that language is the game's, and nothing is asked.
    m_MenuHistory.RestoreDepth();
    const bool noLanguage = AppDataService::ApplySavedLanguage();
    if (m_MenuHistory.Count() == 0) {
        (void)m_MenuHistory.Push(GetStartMenuName()); // the history always answers S_OK
        const AppData* options = GetAppData();
        if (noLanguage && !options->AutoHost && !options->AutoJoin && ZNOfferedLanguagesWithTexts() > 1)
            (void)m_MenuHistory.Push("ZNFEP.SelectLanguage"); // as above
    }
    for (const char* const* name = kMainMenuServices; *name != nullptr; ++name)
        CreateChild(*name);
    int32_t useMouse = 0;
    if (ZefSucceeded(ZNGetDataInt("FE.UseMouse", &useMouse)) && useMouse != 0)
        BroadcastPlain("FE.CreateMouse");
    BroadcastText("Input.DisableGroup", "");
    BroadcastText("Input.EnableGroup", "Menu");
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->ClearAllOverrides();
    BroadcastInt("FE.EnablePopups", 1);
    AppData* data = GetAppData();
    const bool quitGame = m_QuitAfterGame;
    m_QuitAfterGame = false;
    if (data->NoFrontEnd && quitGame) {
        // A match quit without a front end has no menu to go back to.
        BroadcastPlain("FCS.QuitApp");
    } else if (data->NoFrontEnd) {
        RequestState(kFlowInGame, true, true, true);
        BroadcastText("FE.Prepare", "QuickStart");
    }
    if (data->AutoHost)
        BroadcastPlain(data->AutoLan ? "Trigger.Lan.Host" : "Trigger.Net.Host");
    else if (data->AutoJoin)
        BroadcastPlain(data->AutoLan ? "Trigger.Lan.Join" : "Trigger.Net.Join");
    if (IsInternetGame())
        (void)ZNSetDataString("ZNNET.ScopeBadge", "FE.I.Meetline"); // banks without the badge show none
    m_MainMenuInitialised = true;
    m_MainMenuInitInProgress = false;
    InfoLog() << "FlowControlService::InitMainMenu done"
              << "\n";
}

void FlowControlService::PauseGame(int32_t kind)
{
    if (ZNIsChatConsoleOpen()) {
        m_CloseChat = true;
        return;
    }
    if (IsPausedByFlow() || IsGameOver() || m_State != kFlowInGame)
        return;
    BroadcastPlain("Chat.CloseConsole");
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(InputTranslationService::kSlotPauseMenu, "Menu");
    m_Paused |= 1;
    InputTranslationService::SetPauseMenuShown(true);
    const bool local = IsLocalGame();
    if (local)
        BroadcastPlain("HUD.Hide");
    RumbleService::StopAllRumbles();
    if (local) {
        AppDataService::Pause();
        if (ZNAudioBanks* audio = ZNGetAudioBanks())
            audio->PauseSounds();
    }
    if (kind == 0) {
        BroadcastText("FE.PopulateTable", "Pause");
        BroadcastText("ZNMsg.CreatePopUp", "ZNFEP.Pause");
    } else {
        BroadcastText("ZNMsg.CreatePopUp", "ZNFEP.MissionFailed");
    }
    BroadcastPlain("Input.Menu.Select");
    BroadcastPlain("FE.CreateMouse");
}

void FlowControlService::ResumeGame()
{
    if (IsPausedByFlow()) {
        m_Paused &= uint8_t(~1);
        InputTranslationService::SetPauseMenuShown(false);
        int32_t efmv = 0;
        if (ZefFailed(ZNGetDataInt("EFMV.Active", &efmv)) || efmv == 0)
            BroadcastPlain("HUD.Show");
        BroadcastPlain("FE.DeleteMouse");
        FreeInputOverride(InputTranslationService::kSlotPauseMenu);
    }
    if (ZNIsTaskManagerPaused()) {
        AppDataService::Unpause();
        if (ZNAudioBanks* audio = ZNGetAudioBanks())
            audio->ResumeSounds();
    }
}

void FlowControlService::UnloadSections(uint32_t first, uint32_t last)
{
    if (first >= kSectionCount || last >= kSectionCount) {
        *ZefGetLog() << "ERROR: UnloadDataBanks has been passed invalid section numbersan";
        return;
    }
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr)
        return;
    for (uint32_t s = first; s <= last; ++s) {
        bool loaded = false;
        bool unused = false;
        if (ZefSucceeded(resources->IsSectionLoaded(SectionId(s), &loaded)) && loaded &&
            ZefSucceeded(resources->IsSectionUnused(SectionId(s), &unused)) && unused)
            (void)resources->UnloadSection(SectionId(s)); // a section left loaded costs memory only
    }
}

void FlowControlService::StopLevelScript()
{
    if (m_ScriptTask == kNoTask)
        return;
    if (TaskManager* tasks = ZefGetTaskManager())
        tasks->RemoveTask(m_ScriptTask);
    m_ScriptTask = kNoTask;
}

TaskId FlowControlService::CreateChild(const char* className)
{
    return ZNCreateTaskByClassName(className, GetTaskId(), "FlowControlService");
}

void FlowControlService::CheckAttract(uint32_t now)
{
    if ((m_Transition & kAttractAllowed) == 0 || now <= m_AttractDeadline)
        return;
    int32_t modal = 0;
    (void)ZNGetDataInt("FE.ModalValue", &modal); // none: no modal box
    int32_t busy = 0;
    (void)ZNGetDataInt("FE.Busy", &busy); // none: not busy
    const char* menu = nullptr;
    if (modal != 0 || busy != 0 || ZefFailed(ZNGetDataString("FE.CurrentMenu", &menu)) || menu == nullptr ||
        std::strcmp(menu, GetStartMenuName()) != 0)
        return;
    m_Requests |= kAttractGameRunning;
    BroadcastText("FE.Prepare", "AttractGame");
    BroadcastPlain("GameLogic.StartGame");
    if (InputTranslationService* input = InputTranslationService::GetInstance())
        input->SetOverride(InputTranslationService::kSlotAttractMode, "AttractMode");
    ResetAttractTimer();
}

void FlowControlService::BeginRequestedGame()
{
    m_Requests &= uint8_t(~kGameStartRequested);
    (void)ZNSetDataInt("MCa.LastGameTime", 0); // banks without these values have nothing to clear
    for (const char* name : {"MCa.LockedName", "MCa.LockedName2", "MCa.LockedName3", "FE.ToolTip"})
        (void)ZNSetDataString(name, "");
    BroadcastPlain("FE.DeleteMouse");
    BroadcastText("FE.HighlightItem", "Doodle");
    SetUpStartGame();
    RequestState(kFlowInGame, true, true, true);
}

int32_t FlowControlService::Update(uint32_t timeMs)
{
    if (m_CloseChat) {
        m_CloseChat = false;
        BroadcastPlain("Chat.CloseConsole");
    }
    if (IsWaitingTextShown()) {
        if (m_WaitingCountdown == 0)
            RemoveWaitingText();
        else
            --m_WaitingCountdown;
    }
    if ((m_Requests & kGameStartRequested) != 0) {
        BeginRequestedGame();
    } else if ((m_Requests & kRestartRequested) != 0) {
        SetUpStartGame();
        RequestState(kFlowGameStart, true, true, true);
        m_Requests &= uint8_t(~kRestartRequested);
    }
    UpdatePressFireText(timeMs);
    if (m_State != m_NextState) {
        // The next phase clears the banks and sections the old one's tasks read: a fade-down still
        // unanswered once the change could go ahead (no wipe plays without a display) leaves the old
        // phase now; the change waits for the next update, by when its tasks have been let go.
        if (OwesLeave() && (m_Transition & kChangePending) != 0 && AreSectionsReady()) {
            m_Transition &= uint8_t(~(kWaitFadeDown | kLeaveOnFadeDown));
            LeaveState();
            return kUpdateMs;
        }
        m_Transition |= kChangePending;
        return kUpdateMs;
    }
    if ((m_Transition & kMoviePlaying) != 0)
        return kUpdateMs;
    switch (m_State) {
    case kFlowPublisherLogo:
        RequestState(kFlowMakerLogo, true, false, false);
        break;
    case kFlowMakerLogo:
        RequestState(kFlowLegalScreen, true, false, false);
        break;
    case kFlowLegalScreen:
        RequestState(kFlowMainMenu, true, false, true);
        break;
    case kFlowStoryMovie:
        RequestState(kFlowMainMenu, true, false, false);
        break;
    case kFlowMainMenu:
        CheckAttract(timeMs);
        break;
    case kFlowMemoryCardCheck:
    case kFlowGameStart:
    case kFlowInGame:
    case kFlowCustom:
    case kFlowDemoSplash:
    case kFlowQuit:
        break;
    default:
        *ZefGetLog() << "Unknown state in FCS::Update"
                     << "\n";
        break;
    }
    return kUpdateMs;
}

void FlowControlService::HandleNamed(const char* name, TaskMessage* message)
{
    const std::string n = name;
    AppData* data = GetAppData();
    if (n == "Tweaks.ReloadData") {
        for (uint32_t bank : {6u, 7u}) {
            if (ZefFailed(ZNLoadDataBankByIndex(bank, kADR_XmlFormat)))
                *ZefGetLog() << "Tweaks.ReloadData: bank " << bank << " did not load whole\n";
        }
        BroadcastPlain("Tweaks.Updated");
    } else if (n == "FE.SetTheme" || n == "FE.SetTimeOfDay") {
        const char* given = MessageText(message);
        if (given == nullptr)
            return;
        std::string text = given;
        for (char& c : text)
            c = char(std::toupper(uint8_t(c)));
        // a theme the value refuses keeps the current one
        (void)ZNSetDataString(n == "FE.SetTheme" ? "Land.Theme" : "Land.TimeOfDay", text.c_str());
        SetUpThemeAndTimeOfDay();
    } else if (n == "TransitionComplete") {
        if ((m_Transition & kWaitFadeDown) != 0) {
            m_Transition &= uint8_t(~kWaitFadeDown);
            if ((m_Transition & kLeaveOnFadeDown) != 0)
                LeaveState();
        } else if ((m_Transition & kWaitFadeUp) != 0) {
            m_Transition &= uint8_t(~kWaitFadeUp);
        }
    } else if (n == "FE.ChangeMenu" || n == "Input.SomeInputFrom" || n == "Input.MouseMoved") {
        ResetAttractTimer();
    } else if (n == "FCS.StartService") {
        static const char* const kDeveloper[][2] = {{"VELK", "VelkStartupService"},   {"DROMM", "DrommStartupService"},
                                                    {"FLAXE", "FlaxeStartupService"}, {"PIROT", "PirotStartupService"},
                                                    {"QUIB", "QuibStartupService"},   {"NARL", "NarlStartupService"}};
        const char* startup = data->StartupName.c_str();
        // Every start-up service lives under the one test start-up parent, the editor's too.
        const auto underParent = [this](const char* className) {
            if (m_DeveloperParent == kNoTask)
                m_DeveloperParent = ZNCreateTaskByClassName("TestStartupParentLogicEntity", kRootTaskId, "FCS");
            ZNCreateTaskByClassName(className, m_DeveloperParent, "FCS");
        };
        bool known = false;
        for (const auto& row : kDeveloper) {
            if (std::strcmp(startup, row[0]) != 0)
                continue;
            known = true;
            underParent(row[1]);
        }
        if (!known && data->IsEditorStartup()) {
            known = true;
            underParent("LightingService");
            underParent("EditorInterfaceService");
        }
        if (!known)
            *ZefGetLog() << "Unrecognised startup service " << startup << "\n";
    } else if (n == "GameLogic.SetGameScope") {
        const IntMessage* scope = ZefMessageAs<IntMessage>(message);
        if (scope != nullptr && ZefFailed(SetGameScope(scope->GetValue())))
            *ZefGetLog() << "GameLogic.SetGameScope: the banks refused the game's scope\n";
    } else if (n == "FE.MoviePlayingComplete") {
        m_Transition &= uint8_t(~kMoviePlaying);
    } else if (n == "GameLogic.GotoFrontEnd") {
        RequestState(kFlowMainMenu, true, true, true);
    } else if (n == "GameLogic.QuitGame") {
        m_QuitAfterGame = m_State == kFlowInGame;
    } else if (n == "FCS.TitleScreenFinished") {
        RequestState(kFlowMainMenu, true, false, true);
    } else if (n == "GameLogic.StartGame") {
        m_Requests |= kGameStartRequested;
    } else if (n == "FCS.QuitApp") {
        ZNSetAppQuitting(true);
        if (ZefFailed(WriteSaveGame()))
            *ZefGetLog() << "FCS.QuitApp: the save game was not written\n";
        RequestState(kFlowQuit, true, true, true);
    } else if (n == "FE.SetLevel") {
        // An empty name sets up the level already chosen: a game's start sends one so that a
        // level the player never changed still gets its land, bank and script.
        const char* level = MessageText(message);
        if (level == nullptr)
            return;
        if (level[0] == '\0' || ZefSucceeded(ZNSetDataString("ZND.Level.Current", level)))
            ZNSetUpLevelData();
        else // a level name the banks refuse would set up the level before it
            *ZefGetLog() << "FE.SetLevel: the level name " << level << " was refused\n";
    } else if (n == "App.Pause" || n == "SpectateCam.AppPause") {
        PauseGame(0);
    } else if (n == "App.Resume") {
        ResumeGame();
    } else if (n == "App.RetryMission") {
        PauseGame(1);
    } else if (n == "FE.CheckCardOnBoot") {
        BroadcastText("FE.ChangeMenu", GetStartMenuName());
    } else if (n == "FE.SetAutoLoop") {
        if (const IntMessage* allowed = ZefMessageAs<IntMessage>(message)) {
            if (allowed->GetValue() != 0)
                m_Transition |= kAttractAllowed;
            else
                m_Transition &= uint8_t(~kAttractAllowed);
        }
    } else if (n == "FCS.QuitAttractMode") {
        if (IsAttractGameRunning() && m_State == kFlowInGame && m_NextState == kFlowInGame) {
            RequestState(kFlowMainMenu, true, true, true);
            m_Requests &= uint8_t(~kAttractGameRunning);
            FreeInputOverride(InputTranslationService::kSlotAttractMode);
        }
    } else if (n == "DevFE.Level") {
        const char* level = MessageText(message);
        if (level == nullptr)
            return;
        data->LevelName = level;
        (void)ZNSetDataString("ZND.Level.Current", ""); // banks without the level values have nothing to clear
        (void)ZNSetDataString("ZND.Level.TimeOfDay", "");
        data->LevelGiven = true;
    } else if (n == "DevFE.Script") {
        if (const char* script = MessageText(message))
            data->ScriptName = script;
    } else if (n == "DevFE.Theme") {
        if (const char* theme = MessageText(message))
            data->ThemeName = theme;
    } else if (n == "DevFE") {
        const char* given = MessageText(message);
        if (given == nullptr)
            return;
        const std::string text = given;
        const size_t colon = text.find(':');
        const std::string option = "/" + text.substr(0, colon);
        AppDataService::HandleOption(option.c_str(), colon == std::string::npos ? "" : text.c_str() + colon + 1);
    } else if (n == "ZNMsg.DoStoryMovieThenMenu" || n == "ZNMsg.DoStoryMovie") {
        RequestState(kFlowStoryMovie, m_State != kFlowMainMenu && m_State != kFlowStoryMovie, false, false);
    } else if (n == "ZNMsg.ClearBanks") {
        // Two texts, separated by a comma: the first and last section, or "Particle".
        const char* given = MessageText(message);
        if (given == nullptr)
            return;
        const std::string text = given;
        const size_t comma = text.find(',');
        const std::string first = text.substr(0, comma);
        const std::string second = comma == std::string::npos ? "" : text.substr(comma + 1);
        if (first.empty()) {
            *ZefGetLog() << "ERROR: Unloadbanks Message as NULL as first param\n";
        } else if (second.empty()) {
            *ZefGetLog() << "ERROR: Unloadbanks Message as NULL as second param\n";
        } else if (first == "Particle") {
            UnloadSections(9, 9);
        } else {
            UnloadSections(uint32_t(std::strtoul(first.c_str(), nullptr, 10)),
                           uint32_t(std::strtoul(second.c_str(), nullptr, 10)));
        }
    }
}

ZefResult FlowControlService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        (void)ZNGetDataResource("FCS.TitleScreenTimeout", &m_TitleScreenTimeout); // none: no title screen timeout
        (void)ZNGetDataResource("FCS.MainMenuTimeout", &m_MainMenuTimeout);       // none: no main menu timeout
        if (GetAppData()->AttractMode)
            m_Transition |= kAttractAllowed;
        if (m_State == kFlowMainMenu)
            ResetAttractTimer();
        m_Interests.clear();
        m_Interests.reserve(sizeof kInterestNames / sizeof kInterestNames[0]);
        for (const char* name : kInterestNames) {
            m_Interests.push_back(Interest{name, MessageInterestHolder()});
            // without the registry (a test) or the name there is nothing to hear
            (void)ZNRegisterInterest(this, name, &m_Interests.back().Holder);
        }
        ChooseFirstPhase();
        (void)ZNGetDataResource("FCS.GameOver", &m_GameOver); // none: the game is never over
        ZNSetRestartRequester([] {
            if (FlowControlService* flow = GetInstance())
                flow->RequestRestart();
        });
        ZNSetMenuHistory(&m_MenuHistory);
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        ZNSetRestartRequester(nullptr);
        ZNSetMenuHistory(nullptr);
        m_Interests.clear();
    } else {
        for (Interest& interest : m_Interests) {
            if (ZNIsInterestMessage(message, interest.Holder)) {
                HandleNamed(interest.Name, message);
                break;
            }
        }
    }
    return Service::HandleMessage(message);
}

// The two texts the flow puts over a game: "press fire" blinking over an attract-mode
// demonstration, and "waiting for players" over a network game until every machine has loaded
// (the rest of the picture is switched off meanwhile). Without a display neither is made.
namespace {

constexpr const char* kFontName = "FE.Font";
// The press fire text sits among the screen's layers; the waiting text in a bin of its own,
// the only one drawn while it shows.
constexpr SceneBinIndex kPressFireBin = 60;
constexpr SceneBinIndex kWaitingBin = 62;
constexpr float kTextScale = 24.0f;
constexpr uint32_t kBlinkMs = 750;
// The turquoise of the press fire texts, top and bottom of its gradient.
constexpr ZefColor4ub kPressFireTop = {0, 209, 185, 255};
constexpr ZefColor4ub kPressFireBottom = {255, 255, 255, 255};

std::string TextOf(const char* name, const char* fallback)
{
    const char* text = nullptr;
    if (ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr && text[0] != '\0')
        return text;
    return fallback;
}

XTextInstance* MakeText(GraphicalInstanceHolder* holder, SceneBinIndex bin, const std::string& text, float y)
{
    if (ZefFailed(ZNSetGraphicalInstance(kFontName, holder, bin, kResourceKindText)))
        return nullptr;
    XTextInstance* line = ZNInstanceAs<XTextInstance>(*holder);
    (void)line->SetAlignment(XTextInstance::kAlignBelow); // centred is the default across
    (void)line->SetScale(kTextScale, kTextScale, 0.0f, false);
    (void)line->SetPosition(0.0f, y, 0.0f, false);
    (void)line->SetGradientColors(&kPressFireTop, &kPressFireBottom);
    (void)line->SetText(text.c_str());
    return line;
}

} // namespace

struct FlowControlService::OverlayTexts
{
    GraphicalInstanceHolder PressFire;
    GraphicalInstanceHolder Waiting;
};

bool FlowControlService::IsPressFireTextShown() const
{
    return m_Overlay->PressFire != nullptr;
}

bool FlowControlService::IsPressFireTextVisible() const
{
    return m_Overlay->PressFire && m_Overlay->PressFire->IsVisible();
}

bool FlowControlService::IsWaitingTextShown() const
{
    return m_Overlay->Waiting != nullptr;
}

void FlowControlService::ShowPressFireText()
{
    MakeText(&m_Overlay->PressFire, kPressFireBin, TextOf("FETXT.PressFire", "Press fire"), -180.0f);
    m_PressFireBlink = FlowNow();
}

void FlowControlService::ReleasePressFireText()
{
    m_Overlay->PressFire = nullptr;
}

void FlowControlService::UpdatePressFireText(uint32_t now)
{
    if (!m_Overlay->PressFire)
        return;
    int32_t modal = 0;
    if (ZefSucceeded(ZNGetDataInt("FE.ModalValue", &modal)) && modal != 0) {
        (void)m_Overlay->PressFire->SetVisible(false); // a pop-up has the screen
        return;
    }
    if (now - m_PressFireBlink < kBlinkMs)
        return;
    m_PressFireBlink = now;
    (void)m_Overlay->PressFire->SetVisible(!m_Overlay->PressFire->IsVisible());
}

void FlowControlService::ShowWaitingText()
{
    if (m_Overlay->Waiting)
        return;
    XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager();
    if (resources == nullptr || MakeText(&m_Overlay->Waiting, kWaitingBin,
                                         TextOf("FETXT.WaitingForPlayers", "Waiting for players"), 0.0f) == nullptr)
        return;
    m_SavedBins[0] = resources->GetFirstActiveSceneBin();
    m_SavedBins[1] = resources->GetLastActiveSceneBin();
    (void)resources->SetActiveSceneBins(kWaitingBin, kWaitingBin); // a bin below the count: cannot fail
    m_WaitingStart = FlowNow();
}

void FlowControlService::RemoveWaitingText()
{
    if (!m_Overlay->Waiting)
        return;
    if (XGraphicalResourceManager* resources = ZefGetExistingGraphicalResourceManager())
        (void)resources->SetActiveSceneBins(m_SavedBins[0], m_SavedBins[1]); // the range it had
    m_Overlay->Waiting = nullptr;
}

ZEF_IMPLEMENT_CLASS(FlowControlService, Service)

bool FlowControlService::IsMatchScreenCovered()
{
    const FlowControlService* flow = GetInstance();
    constexpr uint8_t kBusy = kMoviePlaying | kWaitFadeDown | kWaitFadeUp;
    return flow == nullptr || flow->GetState() != kFlowInGame || flow->GetNextState() != kFlowInGame ||
           (flow->GetTransitionFlags() & kBusy) != 0 || ZNIsLoadingScreenShown();
}
