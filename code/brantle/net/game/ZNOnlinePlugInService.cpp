#include "code/brantle/net/game/ZNOnlinePlugInService.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kOption1 = 4;
constexpr int32_t kOption2 = 5;
constexpr int32_t kGameTypeDestruction = 5;

MessageNameHandle sCreatePopUp("ZNMsg.CreatePopUp", MessageNameHandle::kStatic);
MessageNameHandle sUmKill("xo.msgUmKill", MessageNameHandle::kStatic);
MessageNameHandle sQuitGame("GameLogic.QuitGame", MessageNameHandle::kStatic);
MessageNameHandle sRestartGame("GameLogic.RestartGame", MessageNameHandle::kStatic);
MessageNameHandle sDrawImmediately("GameLogic.DrawImmediately", MessageNameHandle::kStatic);

void PlugInLog(const std::string& line)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
}

int32_t PlugInInt(const std::string& name)
{
    int32_t value = 0;
    (void)ZNGetDataInt(name.c_str(), &value); // a missing value reads as 0, as at creation
    return value;
}

// The text of a text value, or its name between '>' and '<' when there is none.
std::string PlugInText(const char* name)
{
    const char* text = nullptr;
    if (ZefSucceeded(ZNGetDataString(name, &text)) && text != nullptr)
        return text;
    return std::string(">") + name + "<";
}

void PlugInSetInt(const std::string& name, int32_t value)
{
    (void)ZNSetDataInt(name.c_str(), value); // a missing value has nothing to show it
}

// The confirmation box's texts by what is asked.
struct ConfirmationTexts
{
    const char* What;
    int32_t Kind;
    const char* Title;
    const char* Prompt;
};
const ConfirmationTexts kConfirmations[] = {
    {"Quit", ZNOnlinePlugInService::kConfirmQuit, "xbox.txtQuitQueryTitle", "xbox.txtQuitQueryText"},
    {"Restart", ZNOnlinePlugInService::kConfirmRestart, "xbox.txtRestartQueryTitle", "xbox.txtRestartQueryText"},
    {"Draw", ZNOnlinePlugInService::kConfirmDraw, "xbox.txtDrawQueryTitle", "xbox.txtDrawQueryText"},
};

} // namespace

ZNOnlinePlugInService::ZNOnlinePlugInService()
{
    (void)ZNAddDataResource("xo.txtMessageBox", "", 0, 0); // without a data manager (a test) there is no box text
}

ZNOnlinePlugInService::~ZNOnlinePlugInService() = default;

const char* ZNOnlinePlugInService::ForwardedName(int32_t index)
{
    return index >= 0 && index < kForwardedCount ? kZNOnlineLinkMessageNames[index] : nullptr;
}

int32_t ZNOnlinePlugInService::ForwardedIndex(const char* name)
{
    if (name == nullptr)
        return kForwardedCount;
    for (int32_t k = 0; k < kForwardedCount; ++k)
        if (std::strcmp(kZNOnlineLinkMessageNames[k], name) == 0)
            return k;
    return kForwardedCount;
}

const char* ZNOnlinePlugInService::MainMenuName()
{
    return "ZNFE.MainMenu";
}

void ZNOnlinePlugInService::Initialise()
{
    (void)ZNAddDataInt("Xbox.MissionHack", 0, 0, 0);
    // Without the registry (a test) or a name there is nothing to hear.
    (void)ZNRegisterInterest(this, "Xbox.msgFCB", &m_FcbInterest);
    (void)ZNRegisterInterest(this, "Input.StartButton", &m_StartButtonInterest);
    (void)ZNRegisterInterest(this, "Xbox.msgCustomUserMenu", &m_UserMenuInterest);
    (void)ZNRegisterInterest(this, "ZNNET.CheckScheme", &m_CheckSchemeInterest);
    (void)ZNRegisterInterest(this, "ZNNET.CheckPlayers", &m_CheckPlayersInterest);
    (void)ZNRegisterInterest(this, "FE.ChangeMenu", &m_ChangeMenuInterest);
    // The bridge registers its own names (those no one has yet); a full table is logged and the
    // names left out stay unheard.
    (void)ZNRegisterMessagesOnce(MessageRegistrationService::Get(), kZNOnlineLinkMessageNames);
    for (int32_t k = 0; k < kForwardedCount; ++k)
        (void)ZNRegisterInterest(this, kZNOnlineLinkMessageNames[k], &m_ForwardInterests[size_t(k)]);
}

void ZNOnlinePlugInService::ShutDown()
{
    // No plug-in to close; the interests go.
    for (MessageInterestHolder& interest : m_ForwardInterests)
        interest.Reset();
}

int32_t ZNOnlinePlugInService::Update(uint32_t)
{
    // The pop-up transition: without a plug-in nothing ever asks for a pop-up, so both kinds stay
    // "none"; a request that differs is taken over.
    if (m_RequestedPopUp != m_CurrentPopUp)
        m_CurrentPopUp = m_RequestedPopUp;
    return 0;
}

void ZNOnlinePlugInService::Forward(const TaskMessage* message)
{
    const char* name = nullptr;
    MessageRegistrationService* registry = MessageRegistrationService::Get();
    if (registry == nullptr || ZefFailed(registry->GetMessageName(message->GetId(), &name)))
        name = nullptr;
    const int32_t index = ForwardedIndex(name);
    PlugInLog(std::string("XOnlinePlugInService::ProxyHandleMessage ") +
              (index < kForwardedCount ? name : "[unknown]") + "\n");
    ++m_Forwarded;
    // No plug-in is attached: nothing more happens to the request.
}

void ZNOnlinePlugInService::AskConfirmation(const char* what)
{
    const ConfirmationTexts* texts = nullptr;
    for (const ConfirmationTexts& row : kConfirmations)
        if (what != nullptr && std::strcmp(row.What, what) == 0)
            texts = &row;
    if (texts == nullptr) {
        PlugInLog(std::string("ZNOnlinePlugInService: no confirmation for \"") + (what != nullptr ? what : "") +
                  "\"\n");
        return;
    }
    // No user is signed in without a plug-in.
    (void)ZNSetDataString("ZNNETP.MessageOwnerText", "x");
    (void)ZNSetDataString("ZNNETP.MessageTitleText", PlugInText(texts->Title).c_str());
    (void)ZNSetDataString("ZNNETP.MessagePromptText", PlugInText(texts->Prompt).c_str());
    // The box's two buttons ("xo.msgOption1" accepts, "xo.msgOption2" cancels, with the texts
    // "xbox.txt...QueryAcc" and "...QueryCan") are rows of a front-end list, which game logic does not build.
    m_PendingConfirmation = texts->Kind;
    ZNBroadcastMessage<PointerMessage>(sCreatePopUp, reinterpret_cast<uintptr_t>("ZNNETP.MessageBox"));
}

void ZNOnlinePlugInService::Confirm(bool yes)
{
    const int32_t pending = m_PendingConfirmation;
    m_PendingConfirmation = kConfirmNone;
    SetUpBroadcastText("ZNMsg.KillPopUpNamed", "ZNNETP.MessageBox");
    if (!yes)
        return;
    ZNBroadcastMessage<TaskMessage>(sUmKill);
    if (pending == kConfirmQuit)
        ZNBroadcastMessage<TaskMessage>(sQuitGame);
    else if (pending == kConfirmRestart)
        ZNBroadcastMessage<TaskMessage>(sRestartGame);
    else
        ZNBroadcastMessage<TaskMessage>(sDrawImmediately);
}

void ZNOnlinePlugInService::CheckScheme(const char* prefix)
{
    const std::string p = prefix != nullptr ? prefix : "";
    if (p != "Host" && p != "Opti") {
        PlugInLog("ZNOnlinePlugInService: the scheme check takes \"Host\" or \"Opti\", not \"" + p + "\"\n");
        return;
    }
    const int32_t enabled = PlugInInt(p + ".SchemeEnabled");
    const int32_t gameType = PlugInInt(p + ".GameType");
    if (gameType == kGameTypeDestruction && enabled == 1) {
        PlugInSetInt(p + ".SchemeEnabled", 0);
        PlugInSetInt(p + ".Scheme", -1);
        (void)ZNSetDataString("ZNNET.Display.Scheme", PlugInText("FETXT.Scheme.MultiDestruction").c_str());
    } else if (gameType != kGameTypeDestruction && enabled == 0) {
        PlugInSetInt(p + ".SchemeEnabled", 1);
        PlugInSetInt(p + ".Scheme", 1);
        (void)ZNSetDataString("ZNNET.Display.Scheme", PlugInText("eek").c_str());
    }
    if (p != "Opti")
        return;
    PlugInSetInt("Opti.LandscapeEnabled", gameType != 0 ? 1 : 0);
    if (gameType == 0)
        (void)ZNSetDataString("ZND.Level.Copy", "");
    static const char* const kMatchTables[] = {"ZNLandscapesMultiMatch", "ZNLandscapesSurvivorMatch",
                                               "ZNLandscapesFortMatch", "ZNLandscapesStatueMatch",
                                               "ZNLandscapesDestructionMatch"};
    if (gameType >= 1 && gameType <= 5)
        SetUpBroadcastText("FE.PopulateTable", kMatchTables[gameType - 1]);
}

void ZNOnlinePlugInService::CheckPlayers()
{
    // The check counts the players of the plug-in's online game; there is none to count.
    PlugInLog("ZNOnlinePlugInService: no online game to check the players of\n");
}

ZefResult ZNOnlinePlugInService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        ShutDown();
        return Service::HandleMessage(message);
    }
    if (ZNIsInterestMessage(message, m_FcbInterest))
        return Service::HandleMessage(message);
    if (ZNIsInterestMessage(message, m_StartButtonInterest))
        return S_OK; // the start button is never enabled
    if (ZNIsInterestMessage(message, m_UserMenuInterest)) {
        AskConfirmation(ZefMessageText(message));
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_CheckSchemeInterest)) {
        CheckScheme(ZefMessageText(message));
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_CheckPlayersInterest)) {
        CheckPlayers();
        return S_OK;
    }
    if (ZNIsInterestMessage(message, m_ChangeMenuInterest)) {
        const FlowControlService* flow = FlowControlService::GetInstance();
        if (flow == nullptr || flow->GetState() != kFlowStoryMovie) {
            m_TickerIndex = -1;
            m_TickerDue = 0;
        }
        return Service::HandleMessage(message);
    }
    for (int32_t k = 0; k < kForwardedCount; ++k) {
        if (!ZNIsInterestMessage(message, m_ForwardInterests[size_t(k)]))
            continue;
        if (m_PendingConfirmation != kConfirmNone && (k == kOption1 || k == kOption2)) {
            Confirm(k == kOption1);
            return S_OK;
        }
        // Publishing the lobby's or the match's settings needs the plug-in's online game: none.
        Forward(message);
        return S_OK;
    }
    return Service::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(ZNOnlinePlugInService, Service)
