#pragma once
// The service that decides which phase the program is in: the start-up logos and legal screen,
// the main menu with its attract mode, a game, the story movie, the demo splash screen and
// quitting. It moves between phases through RequestState: with a fade it asks the screen wipe
// for "TransitionFadeDown" and leaves the old phase when the wipe reports "TransitionComplete";
// the application data service's scene update then runs EnterState once the graphical sections
// the next phase does not need have no instances left. Entering a phase swaps sections and data
// banks behind the loading screen and runs the phase's own start-up; entering a game creates the
// per-game services in a fixed order, with twelve logic random draws at fixed points, and starts
// the level script. Exactly one exists while it lives (GetInstance). Main thread only.
#include "code/brantle/data/frontend/ZNFE_MenuStack.h"
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "code/brantle/land/LandMaterialFile.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/text/XString.h"

#include <memory>
#include <string>
#include <vector>

struct ScriptStartInfo;

enum FlowState : int32_t
{
    kFlowPublisherLogo = 0,
    kFlowLegalScreen = 1,
    kFlowMakerLogo = 2,
    kFlowMemoryCardCheck = 3,
    kFlowUnused = 4,
    kFlowMainMenu = 5,
    kFlowGameStart = 6,
    kFlowInGame = 7,
    kFlowStoryMovie = 8,
    kFlowCustom = 9,
    kFlowDemoSplash = 10,
    kFlowQuit = 11,
};

class FlowControlService : public Service, public ZNSingleInstance<FlowControlService>
{
    ZEF_DECLARE_CLASS(FlowControlService, Service, "{d4f61f5c-baa5-4384-afc2-9b8eee83d460}")
public:
    static constexpr int32_t kUpdateMs = 100;
    static constexpr uint32_t kSectionCount = 455;
    static constexpr uint16_t kNoSkySection = 46;
    // Transition flags.
    static constexpr uint8_t kAttractAllowed = 0x01;
    static constexpr uint8_t kLeaveOnFadeDown = 0x02;
    static constexpr uint8_t kWaitFadeDown = 0x04;
    static constexpr uint8_t kWaitFadeUp = 0x08;
    static constexpr uint8_t kFadeUpAfterEnter = 0x10;
    static constexpr uint8_t kUseFade = 0x20;
    static constexpr uint8_t kMoviePlaying = 0x40;
    static constexpr uint8_t kChangePending = 0x80;
    // Request flags.
    static constexpr uint8_t kAttractGameRunning = 0x01;
    static constexpr uint8_t kRequestsLocked = 0x02;
    static constexpr uint8_t kGameStartRequested = 0x04;
    static constexpr uint8_t kRestartRequested = 0x08;
    // The per-game services, in their order of creation.
    static const char* const kGameServices[];
    // The children of the main menu, in their order of creation.
    static const char* const kMainMenuServices[];

    FlowControlService();
    ~FlowControlService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    void RequestState(int32_t phase, bool leave, bool fade, bool fadeUp);
    void EnterState();
    void LeaveState();
    // Not while a fade-down that is to leave the current phase is unanswered: the update then
    // leaves it once nothing else holds the change back.
    bool IsStateChangeReady();
    bool AreSectionsReady();
    // One byte per section: whether the phase being entered needs it.
    void GetNeededSections(std::vector<uint8_t>& needed);
    bool IsGameOver() const;
    void SetGameOver(uint8_t value);
    void InitMainMenu();
    void PauseGame(int32_t kind);
    void ResumeGame();
    void UnloadSections(uint32_t first, uint32_t last);
    void StopLevelScript();
    void LockRequests(bool locked);
    // The texts over a game: press fire over an attract game, waiting for players over a
    // network game while its machines load (the network game service sets the countdown, in
    // updates, that keeps it up).
    void ShowPressFireText();
    void ReleasePressFireText();
    void UpdatePressFireText(uint32_t now);
    void ShowWaitingText();
    void RemoveWaitingText();
    void SetWaitingCountdown(uint8_t updates) { m_WaitingCountdown = updates; }
    bool IsPressFireTextShown() const;
    bool IsPressFireTextVisible() const;
    bool IsWaitingTextShown() const;
    // The theme and time of day's set-up tells the flow the theme and its sky's section.
    void SetThemeAndSky(const std::string& theme, uint16_t skySection);
    // The land materials of the last material file read for a game.
    const LandMaterialTable& GetMaterialTable() const { return *m_Materials; }

    // Game start-up.
    void SetUpStartGame();
    bool ZNSetUpLevelData();
    void LoadFlowBanks(bool unload);
    void InitialiseGameServices();
    void StartLevelScript();

    int32_t GetState() const { return m_State; }
    int32_t GetNextState() const { return m_NextState; }
    uint8_t GetTransitionFlags() const { return m_Transition; }
    // Whether a fade-down that is to leave the current phase is still unanswered.
    bool OwesLeave() const
    {
        return (m_Transition & (kWaitFadeDown | kLeaveOnFadeDown)) == (kWaitFadeDown | kLeaveOnFadeDown);
    }
    uint8_t GetRequestFlags() const { return m_Requests; }
    bool IsPausedByFlow() const { return (m_Paused & 1) != 0; }
    bool IsAttractGameRunning() const { return (m_Requests & kAttractGameRunning) != 0; }
    // True while the main menu is being set up (a network abort then leaves the flow alone).
    bool IsMainMenuInitInProgress() const { return m_MainMenuInitInProgress; }
    // The game starts again once the current one has been left (the rules' restart).
    void RequestRestart() { m_Requests |= kRestartRequested; }
    // The menu history the front end and the end of a game push the menus they show on.
    ZNFE_MenuStack& GetMenuHistory() { return m_MenuHistory; }
    TaskId GetScriptTask() const { return m_ScriptTask; }
    uint32_t GetAttractDeadline() const { return m_AttractDeadline; }
    const XString& GetThemeName() const { return m_ThemeName; }
    uint16_t GetSkySection() const { return m_SkySection; }
    // The phases entered so far, in order (a test's and the event log's record).
    const std::vector<int32_t>& GetPhaseLog() const { return m_PhaseLog; }
    // The labels of the logic random draws of the last game start, in order.
    const std::vector<std::string>& GetDrawLog() const { return m_DrawLog; }
    // Whether the last level script started as trusted.
    bool WasScriptTrusted() const { return m_ScriptTrusted; }
    // The start record of the level script, as StartLevelScript hands it over.
    static void FillScriptStartInfo(ScriptStartInfo* info, bool trusted, const char* script);
    // Trusted only when its name qualifies and what would load is the installed data's own file.
    static bool IsTrustedLevelScript(const char* name);
    // Prepares the data values of a game type before a game ("Multiplayer", "Fort", "Tutorial",
    // ...); the clear flag empties the sub-type first. An unknown name changes nothing.
    static void SetUpGame(const char* setUpName, bool clearSubType);
    // Whether the screen is other than the match's own phase with nothing drawn over it: no match,
    // a loading screen, a fade, a movie or a phase to come. (A change of phase shows as a next state
    // of its own; its pending flag outlives it.)
    static bool IsMatchScreenCovered();

private:
    struct Interest
    {
        const char* Name;
        MessageInterestHolder Holder;
    };

    void ChooseFirstPhase();
    void SwapSections(const std::vector<uint8_t>& needed);
    void InitLogo(int32_t phase);
    void InitStoryMovie();
    void ResetAttractTimer();
    void CheckAttract(uint32_t now);
    void BeginRequestedGame();
    void Draw(const char* label);
    TaskId CreateChild(const char* className);
    void StartWorld(TaskId world);
    // Copies the slot machine's reels of this game into the application data.
    void FillGribpotReels();
    // A game's sound banks, and the speech banks of its Gribs (nothing without the audio service).
    void LoadGameSoundBanks();
    void LoadSpeechBanks();
    void UnloadPhaseSoundBanks();
    void HandleNamed(const char* name, TaskMessage* message);

    void MarkMaterialSections(std::vector<uint8_t>& needed);

    std::vector<Interest> m_Interests;
    ZefPtr<XDataResource> m_GameOver;
    ZefPtr<XDataResource> m_TitleScreenTimeout;
    ZefPtr<XDataResource> m_MainMenuTimeout;
    // The press fire and waiting texts' instances (none without a display).
    struct OverlayTexts;
    std::unique_ptr<OverlayTexts> m_Overlay;
    std::unique_ptr<LandMaterialTable> m_Materials;
    XString m_MaterialsRead;
    uint16_t m_SkySection = kNoSkySection;
    XString m_ThemeName;
    uint8_t m_SavedBins[2] = {0, 0};
    TaskId m_ScriptTask = kNoTask;
    bool m_MainMenuInitialised = false;
    bool m_GameStartInProgress = false;
    bool m_MainMenuInitInProgress = false;
    int32_t m_State = kFlowCustom;
    int32_t m_NextState = kFlowCustom;
    TaskId m_DeveloperParent = kNoTask;
    uint32_t m_AttractDeadline = 0;
    bool m_CloseChat = false;
    // The match was quit: without a front end the main menu then quits the program.
    bool m_QuitAfterGame = false;
    uint8_t m_Transition = 0;
    uint8_t m_Paused = 0;
    uint8_t m_Requests = 0;
    ZNFE_MenuStack m_MenuHistory;
    uint8_t m_WaitingCountdown = 0;
    uint32_t m_PressFireBlink = 0;
    uint32_t m_WaitingStart = 0;
    bool m_LoadingShown = false;
    bool m_ScriptTrusted = false;
    std::vector<int32_t> m_PhaseLog;
    std::vector<std::string> m_DrawLog;
};

// The theme and time of day of "Land.Theme" and "Land.TimeOfDay" as the data values graphics,
// water, weather and sound read.
void SetUpThemeAndTimeOfDay();
