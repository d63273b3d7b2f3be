/*
 * Turns front-end and command-line messages into starting, stopping and feeding one lobby browser.
 * A message is matched to an index in m_Interests, and HandleMessage offers it to the chat handler
 * in an internet game, then to the lobby handler, then to the base class. Starting takes two
 * steps: a message sets m_StartPending and m_BrowserKind, and a later Update calls StartBrowser,
 * which adds the detection task and the browser as children. StopBrowser undoes this and mutes the
 * browser-only messages. The connection count-down runs apart from the browser, keeping its state
 * in the set-up value "Net.ConnectionTimeout" and re-posting its own message.
 */
#include "code/brantle/net/game/GameBrowserService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/setup/GameInitData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMatchSchedule.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/net/game/LanBrowser.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/game/PlayerDetectionService.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/kernel/tasks/XMessageRelayService.h"

#include <algorithm>
#include <cctype>
#include <cstring>

ZEF_IMPLEMENT_CLASS(GameBrowserService, Service)
// Its timed updates are the presentation's (the lobby's), not the match's schedule.
ZN_LEAVE_OUT_OF_MATCH_SCHEDULE(GameBrowserService)

namespace {

// The order here is the numbering of ServiceInterest below, and Initialise registers name i into
// m_Interests[i]. Moving or inserting a name without the same change in the enum would send
// messages to the wrong case.
const char* const kServiceInterestNames[] = {
    "GameLogic.StartGame",    "FE.ChangeMenu",    "GS.PlayersUpdated", "GS.LeaveBrowser",  "GS.SetMaxPlayers",
    "Net.ConnectionTimer",    "Trigger.Lan.Host", "Trigger.Lan.Join",  "Trigger.Net.Host", "Trigger.Net.Join",
    "GS.LoginDetailsUpdated", "Net.ConnectOkay",  "GS.Logon",          "GS.SendChat",      "GS.ShowESRBNotice",
    "GS.PlayerKicked",        "GS.ReceivedUTM",
};
constexpr size_t kServiceInterestCount = sizeof kServiceInterestNames / sizeof kServiceInterestNames[0];
// Catches a name added or lost, but not two names swapped.
static_assert(kServiceInterestCount == 17);

enum ServiceInterest : size_t
{
    kServiceStartGame,
    kServiceChangeMenu,
    kServicePlayersUpdated,
    kServiceLeaveBrowser,
    kServiceSetMaxPlayers,
    kServiceConnectionTimer,
    kServiceLanHost,
    kServiceLanJoin,
    kServiceNetHost,
    kServiceNetJoin,
    kServiceLoginDetailsUpdated,
    kServiceConnectOkay,
    kServiceLogon,
    kServiceSendChat,
    kServiceShowESRBNotice,
    kServicePlayerKicked,
    kServiceReceivedUTM,
};

// Heard only while a browser runs.
bool ServiceBrowserOnly(size_t which)
{
    return which == kServiceStartGame || which == kServiceChangeMenu || which == kServicePlayersUpdated ||
           which == kServiceSetMaxPlayers || which == kServicePlayerKicked || which == kServiceReceivedUTM;
}

// Relayed messages are due by the task manager's clock.
uint32_t ServiceTaskTime()
{
    const TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}

bool ServiceFlowInGame()
{
    // With no flow service the game counts as not running, so a menu change is still heeded.
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

} // namespace

GameBrowserService::GameBrowserService() = default;

// The header only forward-declares GameBrowserBase, so the destructor of the ZefPtr holding it is
// instantiated here, where the full type is known.
GameBrowserService::~GameBrowserService() = default;

void GameBrowserService::EnsureLoginNick()
{
    // A nick given on the command line ("/NAME") is the login nick; without any the player is
    // known by the computer's name, lower-cased.
    if (SetUpText("GS.Login.Nick").empty()) {
        std::string name = ZefGetHostName();
        // tolower is undefined for negative values other than EOF, hence the unsigned char
        // parameter for names with non-ASCII bytes.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        // The command line's nick replaces the computer's name and keeps its own capitals.
        if (const AppData* app = ZNPeekAppData(); app != nullptr && !app->LoginNick.IsEmpty())
            name = app->LoginNick.GetText();
        SetUpSetText("GS.Login.Nick", name.c_str());
    }
}

void GameBrowserService::Initialise()
{
    m_DetectionTask = kNoTask;
    // Sized in full before registering: the loop hands out addresses of the elements, and growing
    // the vector later would move them.
    m_Interests.resize(kServiceInterestCount);
    for (size_t i = 0; i < kServiceInterestCount; ++i)
        (void)ZNRegisterInterest(this, kServiceInterestNames[i], &m_Interests[i]); // unknown names are logged
    EnableBrowserInterests(false);
    EnsureLoginNick();
    m_StartPending = false;
}

// Gives the ServiceInterest index of a message, or kServiceInterestCount for none. A browser-only
// message that arrives while those interests are off also gives the count, so the handlers treat
// it as a stranger and it goes on to the base class.
size_t GameBrowserService::WhichInterest(const TaskMessage* message) const
{
    for (size_t i = 0; i < m_Interests.size(); ++i)
        if (ZNIsInterestMessage(message, m_Interests[i]))
            return (ServiceBrowserOnly(i) && !m_BrowserInterestsOn) ? kServiceInterestCount : i;
    return kServiceInterestCount;
}

int32_t GameBrowserService::Update(uint32_t)
{
    // The flag is cleared before the attempt, so a failed start is not repeated at each update. A
    // request made while a browser still runs stays pending until that browser has been stopped.
    if (m_StartPending && !m_Browser) {
        m_StartPending = false;
        (void)StartBrowser(m_BrowserKind);
    }
    return kUpdateMs;
}

ZefResult GameBrowserService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        // The base class comes first; if it fails, no interest is registered and the service stays
        // deaf to lobby messages.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        m_Browser.Reset();
        m_Interests.clear();
        return Service::HandleMessage(message);
    }
    // Chat is claimed here in an internet game alone; with another scope it falls through both
    // handlers to the base class.
    if (SetUpInt("Game.Scope") == 2 && HandleChat(message) == 0)
        return S_OK;
    if (HandleLobbyServiceMessage(message) == 0)
        return S_OK;
    return Service::HandleMessage(message);
}

// Claims the chat message even when nothing can be sent, for instance before the browser has
// started, so that it goes no further.
int32_t GameBrowserService::HandleChat(TaskMessage* message)
{
    if (WhichInterest(message) != kServiceSendChat)
        return 1;
    // The internet lobby's chat goes out through its browser.
    auto* browser = dynamic_cast<NetBrowser*>(m_Browser.Get());
    const auto* line = ZefMessageAs<PlayerDetectionMessage>(message);
    if (browser != nullptr && m_BrowserKind == kInternetBrowser && line != nullptr)
        (void)browser->SendChat(line->Number, line->Texts[1], line->Texts[2]);
    return 0;
}

// The message is browser-only, so a game started with no lobby running leaves the local marks of
// the teams as they are.
int32_t GameBrowserService::HandleStartGame(TaskMessage* message)
{
    if (WhichInterest(message) != kServiceStartGame)
        return 1;
    MarkLocalTeams();
    return 0;
}

int32_t GameBrowserService::HandleLobbyServiceMessage(TaskMessage* message)
{
    // Tried before the switch, which has no case for kServiceStartGame and would report it as not
    // handled.
    if (HandleStartGame(message) == 0)
        return 0;
    switch (WhichInterest(message)) {
    case kServiceLogon:
        if (m_Browser)
            return 0;
        m_StartPending = true;
        GameBrowserBase::SetBusy(true);
        // Scope 1 picks the LAN and 2 the internet; another scope keeps the kind chosen last,
        // which is the LAN at first.
        if (SetUpInt("Game.Scope") == 1)
            m_BrowserKind = kLanBrowser;
        else if (SetUpInt("Game.Scope") == 2)
            m_BrowserKind = kInternetBrowser;
        return 0;
    case kServiceLeaveBrowser:
        StopBrowser();
        return 0;
    // The old list is emptied before the table is told to fill itself again. The class is checked
    // before the cast, and the edit is closed whether or not the record was usable.
    case kServicePlayersUpdated: {
        ZefPtr<XDataResource> resource;
        if (ZNGetDataResource("GS.PlayerList", &resource) == S_OK) {
            DataResourceEdit edit;
            XContainer* record = resource->BeginEdit(&edit);
            if (record != nullptr && record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
                (void)static_cast<PlayerList*>(record)->Clear();
            (void)edit.EndEdit();
        }
        SetUpBroadcastText("FE.PopulateTable", "Players");
        return 0;
    }
    case kServiceChangeMenu:
        // Outside a running game the password menu is closed again as soon as it is asked for.
        if (!ServiceFlowInGame() && std::strcmp(SetUpMessageText(message), "FE.PasswordEntry") == 0)
            SetUpBroadcastPlain("FE.PopMenu");
        return 0;
    case kServiceSetMaxPlayers:
        if (const IntMessage* count = ZefMessageAs<IntMessage>(message))
            SetUpSetInt("Game.MaxPlayers", count->GetValue());
        return 0;
    case kServiceConnectionTimer:
        StepConnectionTimer(SetUpMessageText(message));
        return 0;
    case kServiceShowESRBNotice:
        return 0;
    // The command line's automatic host or join ("/HOST", "/JOIN"; with "/LAN" on the LAN): the
    // lobby starts at the next update and hosts or joins the game "/GAME" names by itself.
    case kServiceLanHost:
    case kServiceLanJoin:
        // A lobby that already runs is left alone, and its kind with it.
        if (!m_Browser) {
            m_StartPending = true;
            m_BrowserKind = kLanBrowser;
        }
        return 0;
    case kServiceNetHost:
    case kServiceNetJoin:
        m_StartPending = true;
        m_BrowserKind = kInternetBrowser;
        return 0;
    case kServiceLoginDetailsUpdated:
        // Login is enabled only with both a nick and a password; clearing either one sets the
        // value back to 0.
        SetUpSetInt("GS.LoginEnabled",
                    !SetUpText("GS.Login.Nick").empty() && !SetUpText("GS.Login.Password").empty() ? 1 : 0);
        return 0;
    default:
        return 1;
    }
}

// Works out the wait left, shows it and relays the message for the next second. "client" and
// "host" load the full wait; the repeat steps take 1000 ms off the stored one. From 3000 the
// stored waits are 3000, 2000 and 1000, and at 1000 no further step is relayed.
void GameBrowserService::StepConnectionTimer(const char* text)
{
    const std::string step = text != nullptr ? text : "";
    uint32_t wait = 0;
    std::string next;
    if (step == "client") {
        wait = uint32_t(ZNDataWholeOr("Net.Client.ConnectionTimeout", 0));
        next = "clientRepeat";
    } else if (step == "host") {
        wait = uint32_t(ZNDataWholeOr("Net.Server.ConnectionTimeout", 0));
        next = "hostRepeat";
    } else if (step == "clientRepeat" || step == "hostRepeat") {
        wait = uint32_t(ZNDataWholeOr("Net.ConnectionTimeout", 0));
        // The wait is unsigned: taking a second from less than a second would wrap to a huge
        // value, so it stops at 0.
        wait = wait >= kCountDownStepMs ? wait - kCountDownStepMs : 0;
        next = step;
    } else {
        return;
    }
    // Stored for the next repeat step, which reads its starting value from here.
    SetUpSetInt("Net.ConnectionTimeout", int32_t(wait));
    uint32_t seconds = wait / 1000;
    std::string shown;
    if (next == "clientRepeat") {
        // A client shows its own wait and the host's.
        seconds += uint32_t(ZNDataWholeOr("Net.Server.ConnectionTimeout", 0)) / 1000;
        shown = SetUpDisplayText("Net.Info.ClientConnect");
    } else {
        shown = SetUpDisplayText("Net.Info.ClientWait");
    }
    const bool ended = wait <= kCountDownStepMs;
    SetUpSetText("GS.ConnectionMessage", shown.c_str());
    SetUpSetText("GS.ConnectionTimeout", std::to_string(int32_t(seconds)).c_str());
    if (ended)
        return;
    // The relayed record outlives this call: it names the next step by a text of its own.
    XMessageRelayService* relay = XMessageRelayService::Get();
    const int32_t id = ZNFindMessageId("Net.ConnectionTimer");
    static const char* const kSteps[] = {"clientRepeat", "hostRepeat"};
    const char* stepText = next == kSteps[0] ? kSteps[0] : kSteps[1];
    if (relay == nullptr || id == -1)
        return;
    if (PointerMessage* record = ZefNewMessage<PointerMessage>(uint16_t(id), reinterpret_cast<uintptr_t>(stepText)))
        (void)relay->RelayMessage(record, ServiceTaskTime() + kCountDownStepMs); // a full relay drops it
}

ZefResult GameBrowserService::StartBrowser(int32_t kind)
{
    if (kind != kLanBrowser && kind != kInternetBrowser)
        return E_INVALIDARG;
    SetUpBroadcastPlain("FE.PCSave");
    EnableBrowserInterests(true);
    TaskManager* tasks = ZefGetTaskManager();
    // A detection task still held from an earlier start is kept, so there are never two.
    if (m_DetectionTask == kNoTask && tasks != nullptr) {
        ZefPtr<PlayerDetectionService> detection(
            static_cast<PlayerDetectionService*>(PlayerDetectionService::sClass.CreateInstance()));
        if (detection)
            m_DetectionTask = tasks->AddTask(detection.Get(), GetTaskId());
    }
    m_Browser = ZefPtr<GameBrowserBase>(static_cast<GameBrowserBase*>(
        kind == kLanBrowser ? LanBrowser::sClass.CreateInstance() : NetBrowser::sClass.CreateInstance()));
    if (!m_Browser)
        return E_OUTOFMEMORY;
    m_BrowserKind = kind;
    // The banks of the front end may have been loaded anew since start-up.
    EnsureLoginNick();
    // The nick is given before the browser joins the task tree, so its first messages there
    // already find it.
    m_Browser->SetLocalNick(SetUpText("GS.Login.Nick").c_str());
    if (ZNAddChildEntity(this, m_Browser.Get()) == kNoTask) {
        m_Browser.Reset();
        return E_FAIL;
    }
    return S_OK;
}

void GameBrowserService::StopBrowser()
{
    if (!m_Browser)
        return;
    TaskManager* tasks = ZefGetTaskManager();
    // The task may have gone by itself, so its id is looked up before it is removed.
    if (m_DetectionTask != kNoTask && tasks != nullptr && tasks->GetTask(m_DetectionTask) != nullptr)
        tasks->RemoveTask(m_DetectionTask);
    m_DetectionTask = kNoTask;
    (void)m_Browser->RemoveTask();
    m_Browser.Reset();
    EnableBrowserInterests(false);
    // A program started with a login command has no menu to return to and quits; otherwise scope 0
    // ends the network game.
    if (SetUpText("GS.Login.Command").empty())
        SetUpSetInt("Game.Scope", 0);
    else
        SetUpBroadcastPlain("FCS.QuitApp");
}

void GameBrowserService::MarkLocalTeams()
{
    ZefPtr<XDataResource> resource;
    if (ZNGetDataResource("GM.GameInitData", &resource) != S_OK)
        return;
    DataResourceEdit edit;
    XContainer* record = resource->BeginEdit(&edit);
    if (record != nullptr && record->GetClass()->IsDerivedFrom(&GameInitData::sClass)) {
        auto* init = static_cast<GameInitData*>(record);
        const std::string nick = SetUpText("GS.Login.Nick");
        // A team count of 0 or above the slots marks nothing. Otherwise each slot in use is
        // written, so a mark left from an earlier game is cleared where the player's name differs
        // from the login nick.
        if (init->m_NumberOfTeams >= 1 && init->m_NumberOfTeams <= GameInitData::kTeamSlots)
            for (uint32_t slot = 0; slot < init->m_NumberOfTeams; ++slot)
                init->SetTeamIsLocal(slot, nick == init->GetTeamPlayer(slot).GetText());
    }
    (void)edit.EndEdit();
}
