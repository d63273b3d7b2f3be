#pragma once
// The permanent service behind both lobbies of network play. It keeps the login details
// ("GS.Login.Nick", "GS.Login.Password", "GS.LoginEnabled"), starts a lobby when the front end
// logs on ("GS.Logon", started at the next update) and stops it on "GS.LeaveBrowser": it owns
// the current game browser (a LanBrowser, or the internet lobby's NetBrowser for "Game.Scope" 2)
// and the LAN player detection, both as its children. It also runs the once-a-second count-down
// the front end shows while a connection to a game is made ("Net.ConnectionTimer"), and marks
// the set-up's local teams when a network game starts.
//
//   "GS.Logon"        (Game.Scope 1) -> next update: PlayerDetectionService + LanBrowser
//   "GS.LeaveBrowser"                -> both removed; "Game.Scope" 0 (or the program quits)
//
// Made by the main service start-up by its class name; lives as long as the program. Main
// thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>
#include <vector>

class GameBrowserBase;

class GameBrowserService : public Service
{
    ZEF_DECLARE_CLASS(GameBrowserService, Service, "{12275dd0-01e6-42e3-bfdf-7ec27bc36fde}")
public:
    static constexpr int32_t kUpdateMs = 100;
    static constexpr int32_t kLanBrowser = 0;
    static constexpr int32_t kInternetBrowser = 1;
    static constexpr uint32_t kCountDownStepMs = 1000;

    GameBrowserService();
    ~GameBrowserService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // 0 when the message was handled, 1 otherwise.
    int32_t HandleChat(TaskMessage* message);
    int32_t HandleLobbyServiceMessage(TaskMessage* message);
    int32_t HandleStartGame(TaskMessage* message);
    void MarkLocalTeams();
    ZefResult StartBrowser(int32_t kind);
    void StopBrowser();
    // One step of the connection count-down for "client", "host", "clientRepeat" or
    // "hostRepeat"; another text changes nothing.
    void StepConnectionTimer(const char* text);

    GameBrowserBase* GetBrowser() const { return m_Browser.Get(); }
    TaskId GetDetectionTask() const { return m_DetectionTask; }
    int32_t GetBrowserKind() const { return m_BrowserKind; }
    bool IsStartPending() const { return m_StartPending; }

private:
    void Initialise();
    // "GS.Login.Nick" when nothing set it: the "/NAME" nick, else the computer's name.
    static void EnsureLoginNick();
    void EnableBrowserInterests(bool on) { m_BrowserInterestsOn = on; }
    size_t WhichInterest(const TaskMessage* message) const;

    ZefPtr<GameBrowserBase> m_Browser;
    std::vector<MessageInterestHolder> m_Interests;
    // The browser-only interests are heard only while a browser runs.
    bool m_BrowserInterestsOn = false;
    TaskId m_DetectionTask = kNoTask;
    int32_t m_BrowserKind = kLanBrowser;
    bool m_StartPending = false;
};
