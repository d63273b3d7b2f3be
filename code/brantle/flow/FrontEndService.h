#pragma once
// The service behind the data-driven menus of the front end: it keeps the menu history (the flow
// control's), creates the menu entity of the menu asked for, and carries out the small requests
// that menu items send as action messages: going to another menu or back, showing errors and
// information, tool tips and switches, copying and storing data values, the language, the pages
// of match statistics, and preparing and starting games. It also gives the front end its pulse,
// music and divide. One instance while the front end runs; main thread only.
#include "code/brantle/data/shared/ZNSingleInstance.h"
#include "code/brantle/flow/FrontEndPresentation.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BaseTask;
class ZNFE_MenuDescription;
class ZNFE_MenuStack;

// What the service needs of the menu code's menu entity: a task, made but not yet added, that is
// told its pop-up layer, scene bin, description and name before it joins the tree under the
// service (where "FE.KillMenu" and "FE.ChangeMenu" reach it).
class FrontEndMenuEntity
{
public:
    virtual void SetPopUpLayer(uint32_t layer) = 0;
    virtual void SetSceneBin(uint32_t bin) = 0;
    // Builds the menu from its description; a failure leaves the menu out.
    virtual ZefResult InitFromDescription(ZNFE_MenuDescription* description) = 0;
    virtual void SetMenuName(const char* name) = 0;

protected:
    ~FrontEndMenuEntity() = default;
};

// Whether a set-up feature ("Allies", "CPU", "Landscape", "Handicap", a sub-type, "Quick")
// applies to the current game type and sub-type.
bool GameTypeAllows(const char* feature);

class FrontEndService : public Service, public ZNSingleInstance<FrontEndService>
{
    ZEF_DECLARE_CLASS(FrontEndService, Service, "{655fed12-4c30-469e-af89-a3e3ef642dbf}")
public:
    static constexpr uint32_t kStoryMovieLayer = 400;
    static constexpr size_t kMaxMenuNameLength = 82;

    // Makes a new menu entity: a task that is also a FrontEndMenuEntity (the front end's menus
    // install it); without one a menu is only recorded as current.
    using MenuFactory = std::function<ZefPtr<BaseTask>()>;
    static void SetMenuFactory(MenuFactory factory);

    // The end of the front end: after its music and pictures go, the loading screen comes up
    // (unless the program is quitting or no longer runs its frames), the instance is let go, and
    // the audio manager runs kEndAudioUpdates more updates kEndAudioPauseMs apart so that the
    // sounds just stopped are heard out (none without sound). It runs when the service leaves
    // the task tree: the phase after it loads under the loading screen.
    static constexpr uint32_t kEndAudioUpdates = 10;
    static constexpr uint32_t kEndAudioPauseMs = 50;
    // What the end asks of the program around it; a null member takes the program's own (the
    // application's running flag, the loading screen, a sleep of the main thread).
    struct EndHooks
    {
        bool (*IsAppRunning)() = nullptr;
        ZefResult (*ShowLoadingScreen)() = nullptr;
        void (*Pause)(uint32_t ms) = nullptr;
    };
    static void SetEndHooks(const EndHooks& hooks);

    FrontEndService();
    ~FrontEndService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
    virtual void NextStatsPage();
    virtual void PreviousStatsPage();
    virtual void ShowStatsPage(int32_t step);
    virtual void InitStatsPages();

    void RequestNewMenu();
    // Pushes a user error into "FE.UserErrors"; dropped when the queue is full.
    static void QueueUserError(const char* text);
    void SetMusicPlaying(bool on);
    // The light of the front end's meshes in that scene bin, made on first use; kept by the
    // service while it runs (null without a display).
    XDirectionalLight* GetMeshLight(uint32_t key);
    // The scene of the front end's pictures (null without a display).
    FrontEndScene* GetScene() const { return m_Scene.get(); }
    // "ZNMsg.StartGame": "NextRound", "NOW" or a game type.
    void StartGame(const char* argument);
    static void SetGameType(const char* type);
    static void SetSubGameType(const char* type);

    // The globals the front-end items read.
    // The incoming-animation selector: the digit a menu name began with (0 without one), or -1
    // (before the first change of menu and after "FE.ResetMenu"), which shows items without their
    // incoming clips and sounds.
    static int32_t GetIncomingAnimSelector() { return s_IncomingAnim; }
    static void SetIncomingAnimSelector(int32_t selector) { s_IncomingAnim = selector; }
    static uint32_t GetCurrentPopUpLayer() { return s_PopUpLayer; }
    static void SetCurrentPopUpLayer(uint32_t layer) { s_PopUpLayer = layer; }
    static uint32_t GetMenuSceneBin() { return s_MenuSceneBin; }
    static bool IsNewMatch() { return s_NewMatch; }

    Color4ub GetHighlightColour() const { return m_HighlightColour; }
    float GetAnimSpeed() const { return m_AnimSpeed; }
    int32_t GetStatsPage() const { return m_StatsPage; }
    uint32_t GetMenusCreated() const { return m_MenusCreated; }
    FrontEndDivide& GetDivide() { return m_Divide; }
    const FrontEndMusicFade& GetMusicFade() const { return m_MusicFade; }

private:
    struct Interest
    {
        const char* Name;
        MessageInterestHolder Holder;
    };
    void Initialise();
    // Leaving the task tree hands on to the next phase: the loading screen comes up then.
    void End(bool fromTree);
    void HandleNamed(const std::string& name, TaskMessage* message);
    void ChangeMenu(const char* text);
    void PreviousMenu();
    void PopMenu();
    void ShowMessageBox(const char* textName, const char* popUp);
    void SendToChildren(const char* name, const char* text);
    void CreateMenuEntity(ZNFE_MenuDescription* description, const std::string& name);
    void SetLanguage(const std::string& text);
    void StoreLand(const std::string& text);
    void GetBrief(const std::string& text);
    void AssertGameScope(int32_t expected);
    void UpdatePresentation();
    void StartMusic();
    void StopMusic();
    void PlaySample(const char* name);
    std::string CurrentMenu() const;

    ZefPtr<XDataResource> m_MenuResource;
    ZefPtr<XDataResource> m_CurrentMenu;
    ZefPtr<XDataResource> m_NextMenu;
    std::vector<Interest> m_Interests;
    TaskId m_MouseTask = kNoTask;
    ZNFE_MenuStack* m_History = nullptr;
    FrontEndHighlight m_Highlight;
    Color4ub m_HighlightColour{204, 204, 204, 255};
    float m_AnimSpeed = 1.1f;
    std::string m_LanguageName;
    uint32_t m_MenuCountdown = 0;
    uint32_t m_Music = 0;
    uint32_t m_Sample = 0;
    std::string m_ErrorText;
    FrontEndMusicFade m_MusicFade;
    FrontEndDivide m_Divide;
    std::unique_ptr<FrontEndScene> m_Scene;
    int32_t m_StatsPage = 0;
    bool m_MenuRequested = false;
    uint32_t m_MenusCreated = 0;
    bool m_Ended = false;

    static inline int32_t s_IncomingAnim = -1;
    static inline uint32_t s_PopUpLayer = 0;
    static inline uint32_t s_SavedPopUpLayer = 0;
    static inline uint32_t s_MenuSceneBin = 0;
    // Kept for the life of the program: a "NextRound" start keeps the round number.
    static inline bool s_NewMatch = true;
};
