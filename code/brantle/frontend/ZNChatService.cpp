/*
 * Runs the chat: it sends the typed line, filters and colours lines that arrive, keeps the wrapped
 * history and opens and closes the chat pop-up. Registered messages come in through HandleMessage
 * and are dispatched by HandleChatMessage. SendChat takes its line from "ZNNET.Chat.Out" and then
 * hands it to ReceiveChat, so typed and received lines share one path into AddHistoryText. The
 * ignore list is filled by SendChat, consulted by ReceiveChat and emptied by ClearHistory and
 * CleanUp. Opening and closing share a flag that Update resets, which limits them to one change
 * between updates.
 */
#include "code/brantle/frontend/ZNChatService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/ChatMessagesContainer.h"
#include "code/brantle/data/shared/TwoTextMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/flow/FlowControlService.h"
#include "code/brantle/flow/GameSetUpValues.h"
#include "code/brantle/flow/InputTranslationService.h"
#include "code/brantle/flow/ZNTaskByClassName.h"
#include "code/brantle/frontend/ZNChatLine.h"
#include "code/brantle/frontend/ZNFE_MenuGraphic.h"
#include "code/brantle/frontend/ZNFE_TextWrap.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/messages/ChatNetMessages.h"
#include "code/brantle/net/records/Player.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/descriptors/XTextDescriptor.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <cstring>

ZEF_IMPLEMENT_CLASS(ZNChatService, Service, .Name = "ChatService")

namespace {

// The order of the registered messages.
enum ChatInterest : size_t
{
    kInterestSend,
    kInterestToggleConsole,
    kInterestCloseConsole,
    kInterestMessage,
    kInterestMouseMoved,
    kInterestAction,
    kInterestClear,
    kInterestSendSelectedPlayer,
    kInterestSelectPlayer, // heard, not acted on
    kInterestCount,
};
// Indexed by ChatInterest, so the order here must follow the enum. An enumerator added without a
// name would leave a null pointer at the end for Initialise to register.
const char* const kChatInterestNames[kInterestCount] = {
    "Chat.Send",   "Chat.ToggleConsole", "Chat.CloseConsole",       "Chat.Message",      "Input.MouseMoved",
    "Chat.Action", "Chat.Clear",         "Chat.SendSelectedPlayer", "Chat.SelectPlayer",
};

void ChatLog(const std::string& line)
{
    if (XTextStream* log = ZefGetLogStream(kZefLogEngineSet, kZefLogInformation))
        *log << line.c_str() << "\n";
}

// A failed lookup and a null value both come back as "", so callers can't tell a missing value
// from an empty one.
std::string ChatDataText(const char* valueName)
{
    const char* text = nullptr;
    return ZefSucceeded(ZNGetDataString(valueName, &text)) && text != nullptr ? std::string(text) : std::string();
}

// An empty text counts as blank too, since the search then finds nothing.
bool ChatOnlyBlanks(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

// "Chat.Messages" for the length of one edit; its hooks run when the edit ends.
class ChatHistoryEdit
{
public:
    ChatHistoryEdit()
    {
        ZefPtr<XDataResource> resource;
        if (ZNGetDataResource("Chat.Messages", &resource) != S_OK || !resource)
            return;
        XContainer* record = resource->BeginEdit(&m_Edit);
        // The class is checked before the downcast; a record of another type leaves m_History
        // null, which users of this class must test for.
        if (record != nullptr && record->GetClass()->IsDerivedFrom(&ChatMessagesContainer::sClass))
            m_History = static_cast<ChatMessagesContainer*>(record);
    }
    ~ChatHistoryEdit() { (void)m_Edit.EndEdit(); }
    ChatHistoryEdit(const ChatHistoryEdit&) = delete;
    ChatHistoryEdit& operator=(const ChatHistoryEdit&) = delete;
    ChatMessagesContainer* History() const { return m_History; }

private:
    DataResourceEdit m_Edit;
    ChatMessagesContainer* m_History = nullptr;
};

// The history's font, "FE.Font"; without a display every byte is one unit wide.
class ChatMeasure
{
public:
    ChatMeasure()
    {
        XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
        XResourceDescriptor* found = manager != nullptr ? manager->FindResource(ZNFE_MenuGraphic::kFontName) : nullptr;
        // The kind check guards the downcast to a text descriptor. Without a manager, a font or
        // the right kind, m_Font stays empty and Get() falls back to m_Monospace.
        if (found != nullptr && found->GetKind() == kResourceKindText)
            m_Font = std::make_unique<ZNFE_FontMeasure>(
                static_cast<XTextDescriptor*>(static_cast<XBaseResourceDescriptor*>(found)));
    }
    const ZNFE_TextMeasure& Get() const { return m_Font ? static_cast<const ZNFE_TextMeasure&>(*m_Font) : m_Monospace; }

private:
    std::unique_ptr<ZNFE_FontMeasure> m_Font;
    ZNFE_MonospaceMeasure m_Monospace;
};

} // namespace

ZNChatService::ZNChatService() = default;

ZNChatService::~ZNChatService()
{
    ReleaseInstance();
}

// SendChat compares this result with the kChat constants, so those must keep the same values as
// the kinds in ZNChatLine.
int32_t ZNChatService::ParseCommand(const std::string& line)
{
    return ZNChatLine::ParseCommand(line);
}

std::string ZNChatService::GetTargetName(const std::string& line, int32_t kind, const std::vector<std::string>& players)
{
    return ZNChatLine::TargetName(line, kind, players);
}

std::string ZNChatService::GetMessageText(const std::string& line, int32_t kind, const std::string& recipient)
{
    return ZNChatLine::MessageText(line, kind, recipient);
}

// Gives the nicks in list order, which decides the match in TargetName. A missing list or one of
// another class yields no names, and OpenConsole then refuses to open.
std::vector<std::string> ZNChatService::PlayerNames()
{
    std::vector<std::string> names;
    XContainer* record = nullptr;
    if (ZefFailed(ZNGetDataContainer("GS.PlayerList", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&PlayerList::sClass))
        return names;
    const auto* list = static_cast<const PlayerList*>(record);
    for (uint32_t i = 0; i < list->GetCount(); ++i)
        if (const Player* player = list->m_Players[i])
            names.emplace_back(player->m_Nick.GetText());
    return names;
}

bool ZNChatService::IsListedPlayer(const std::string& nick)
{
    const std::vector<std::string> names = PlayerNames();
    return std::find(names.begin(), names.end(), nick) != names.end();
}

bool ZNChatService::FlowInGame()
{
    const FlowControlService* flow = FlowControlService::GetInstance();
    return flow != nullptr && flow->GetState() == kFlowInGame;
}

ZefResult ZNChatService::HandleMessage(TaskMessage* message)
{
    // The base class goes first on initialise, and its failure stops the chat's own set-up; on
    // clean-up the order is reversed.
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        Initialise();
        return S_OK;
    }
    if (message->GetId() == kMsgCleanUp) {
        CleanUp();
        return Service::HandleMessage(message);
    }
    // In a local game HandleChatMessage isn't called at all, so chat messages go to the base class
    // like any other.
    if (!IsLocalGame() && HandleChatMessage(message))
        return S_OK;
    return Service::HandleMessage(message);
}

void ZNChatService::Initialise()
{
    m_IndicatorTaskId = ZNCreateTaskByClassName("ChatIndicatorEntity", GetTaskId(), "ChatService");
    // The holders are created at full size before registering, because each registration is given
    // the address of its element. Index i here is also the ChatInterest value that
    // HandleChatMessage switches on.
    m_Interests.assign(kInterestCount, MessageInterestHolder());
    for (size_t i = 0; i < kInterestCount; ++i)
        (void)ZNRegisterInterest(this, kChatInterestNames[i], &m_Interests[i]); // logged when unknown
    SetUpSetText("ZNNET.Chat.Out", "");
}

void ZNChatService::CleanUp()
{
    m_IgnoreList.clear();
    // With no holders left, HandleChatMessage matches nothing and returns false for later
    // messages.
    m_Interests.clear();
}

int32_t ZNChatService::Update(uint32_t)
{
    // Allows the console to open or close again. Until this runs, a toggle and a close arriving
    // together can't undo each other.
    m_ToggledThisFrame = false;
    return kTaskEveryFrame;
}

bool ZNChatService::HandleChatMessage(TaskMessage* message)
{
    // kInterestCount stands for no match and falls to the default case, which leaves the message
    // to the base class.
    size_t which = kInterestCount;
    for (size_t i = 0; i < m_Interests.size(); ++i)
        if (ZNIsInterestMessage(message, m_Interests[i]))
            which = i;
    switch (which) {
    case kInterestSend:
        SendChat(std::string());
        return true;
    case kInterestSendSelectedPlayer:
        SendChat(ChatDataText("GS.SelectedPlayer"));
        return true;
    case kInterestMessage:
        // A "Chat.Message" carries the kind in Number and then sender, recipient and text, the
        // same layout SendChat fills in for "GS.SendChat".
        if (const auto* line = ZefMessageAs<PlayerDetectionMessage>(message))
            ReceiveChat(line->Number, line->Texts[0], line->Texts[1], line->Texts[2]);
        return true;
    case kInterestToggleConsole:
        if (m_ConsoleOpen)
            CloseConsole();
        else
            OpenConsole();
        return true;
    case kInterestCloseConsole:
        CloseConsole();
        return true;
    case kInterestAction: {
        std::string first, second;
        if (ZNReadTwoTexts(message, &first, &second))
            AddSystemLine(first.c_str(), second.c_str());
        return true;
    }
    case kInterestClear:
        ClearHistory();
        return true;
    case kInterestMouseMoved:
        if (m_ConsoleOpen)
            SetUpBroadcastPlain("FE.CreateMouse");
        return false; // others hear the mouse too
    case kInterestSelectPlayer:
        return true;
    default:
        return false;
    }
}

void ZNChatService::SendChat(const std::string& presetRecipient)
{
    m_CommandPrefix.clear();
    const std::string sender = ChatDataText("GS.Login.Nick");
    const std::string line = ChatDataText("ZNNET.Chat.Out");
    const int32_t kind = ParseCommand(line);
    // A preset recipient wins over a name in the line; otherwise the name is looked up among the
    // current players and may come back empty.
    const std::string recipient = !presetRecipient.empty() ? presetRecipient : GetTargetName(line, kind, PlayerNames());
    if (kind == kChatIgnore) {
        // Players can't ignore themselves: their own lines also pass through ReceiveChat, where
        // IsIgnored would drop them.
        if (recipient != sender)
            m_IgnoreList.push_back(recipient);
        SetUpSetText("ZNNET.Chat.Out", "");
        return;
    }
    const std::string text = GetMessageText(line, kind, recipient);
    // The prefix is rebuilt for each line and uses the recipient's listed spelling: "/prv bob hi"
    // to the player "Bob" gives "/prv Bob ". Global and ignore lines leave it empty.
    if (kind == kChatPrivate)
        m_CommandPrefix = std::string("/prv ") + recipient + " ";
    else if (kind == kChatAnonymous)
        m_CommandPrefix = std::string("/anon ");
    else if (kind == kChatAction)
        m_CommandPrefix = std::string("/me ");

    NetService* net = NetService::GetInstance();
    if (net != nullptr) {
        ZefPtr<BaseNetMsg> out;
        if (kind == kChatPrivate) {
            if (recipient == sender) {
                SetUpSetText("ZNNET.Chat.Out", "");
                return;
            }
            if (recipient.empty())
                return; // nobody of that name: the line stays for the player to correct
            ZefPtr<PlayerChat> chat(static_cast<PlayerChat*>(PlayerChat::sClass.CreateInstance()));
            if (chat) {
                chat->m_Content = text.c_str();
                chat->m_SourceClient = sender.c_str();
                chat->m_DestClient = recipient.c_str();
                out = ZefPtr<BaseNetMsg>(chat.Get());
            }
        } else {
            // All three classes are handled through a GlobalChat pointer, so the anonymous and
            // action messages must derive from it.
            ZefClass* cls = kind == kChatAnonymous ? &GlobalAnonChat::sClass
                            : kind == kChatAction  ? &GlobalActionChat::sClass
                                                   : &GlobalChat::sClass;
            ZefPtr<GlobalChat> chat(static_cast<GlobalChat*>(cls->CreateInstance()));
            if (chat) {
                chat->m_Content = text.c_str();
                // An anonymous message leaves without the sender's nick; only the local call to
                // ReceiveChat below still gets it, and that shows "Anon".
                chat->m_SourceClient = kind == kChatAnonymous ? "" : sender.c_str();
                out = ZefPtr<BaseNetMsg>(chat.Get());
            }
        }
        ChatLog("CHAT sent:\n\tFrom: " + sender + "\n\tTo: " + recipient + "\n\tMsg: " + text);
        // A command without text, such as "/prv bob", ends here: nothing is sent or shown, and the
        // typed line stays in "ZNNET.Chat.Out".
        if (ChatOnlyBlanks(text))
            return;
        // Names found by GetTargetName come from the player list already, so the list check mainly
        // concerns a preset recipient. Private lines also go out through SendToAll; ReceiveChat is
        // where a line meant for another player is dropped.
        if (out && (recipient.empty() || IsListedPlayer(recipient)))
            net->SendToAll(out.Get());
    } else {
        const int32_t id = ZNFindMessageId("GS.SendChat");
        if (id != -1 && MessageRegistrationService::Get() != nullptr) {
            PlayerDetectionMessage send{uint16_t(id)};
            send.Number = kind;
            send.Texts[0] = sender.c_str();
            send.Texts[1] = recipient.c_str();
            send.Texts[2] = text.c_str();
            (void)MessageRegistrationService::SendMessage(&send);
        }
    }
    // Shows the player's own line locally, under the same checks and colours as a received one.
    // Without a NetService, a line addressed to oneself is not shown: nick "Bob" typing "/prv bob
    // hi" makes sender and recipient equal.
    if (!(net == nullptr && sender == recipient && kind != kChatAnonymous))
        ReceiveChat(kind, sender.c_str(), recipient.c_str(), text.c_str());
    SetUpSetText("ZNNET.Chat.Out", "");
}

// The comparison is exact, including case. That works for typed names because GetTargetName
// returns the player's own spelling.
bool ZNChatService::IsIgnored(const char* name) const
{
    return std::find(m_IgnoreList.begin(), m_IgnoreList.end(), name) != m_IgnoreList.end();
}

void ZNChatService::ReceiveChat(int32_t kind, const char* sender, const char* recipient, const char* text)
{
    // Nulls become "" first, since IsAcceptableName refuses null but accepts an empty name, which
    // global and anonymous lines rely on.
    sender = sender != nullptr ? sender : "";
    recipient = recipient != nullptr ? recipient : "";
    if (!ZNChatLine::IsAcceptableName(sender) || !ZNChatLine::IsAcceptableName(recipient)) {
        ChatLog("CHAT line refused: a name too long or with control characters");
        return;
    }
    const std::string body = ZNChatLine::CutText(text);
    const std::string nick = ChatDataText("GS.Login.Nick");
    // A private line is kept only by its two ends; the sender's side must pass as well, or players
    // would not see what they sent.
    if (kind == kChatPrivate && nick != recipient && nick != sender)
        return;
    if (IsIgnored(sender))
        return;
    // Raised only after the filters above, so a refused, foreign or ignored line doesn't light the
    // indicator.
    if (!m_ConsoleOpen)
        SetUpBroadcastPlain("Chat.ShowIndicator");
    std::string shownName;
    std::string shown = body;
    uint32_t colour = kColourGlobal;
    switch (kind) {
    case kChatGlobal:
        shownName = sender;
        break;
    case kChatPrivate:
        shownName = sender;
        colour = nick == sender ? kColourOwnPrivate : kColourReceivedPrivate;
        break;
    case kChatAnonymous:
        shownName = "Anon";
        colour = kColourAnonymous;
        break;
    case kChatAction:
        shownName = sender;
        colour = kColourAction;
        break;
    default:
        // The kind may come from a received message, so the text of an unexpected kind is dropped
        // rather than shown without a name.
        shown.clear();
        break;
    }
    // The 13 characters of "Excess Flood:" are compared as a prefix. Such a notice becomes an
    // error display and stays out of the history.
    if (shownName == "SERVER" && shown.compare(0, 13, "Excess Flood:") == 0) {
        SetUpBroadcastText("FE.ShowError", "GS.Error.ServerFlood");
        return;
    }
    AddHistoryText(shownName.c_str(), shown.c_str(), colour, uint32_t(kind));
    if (shownName != nick) {
        // The backup is taken only while it is empty. Otherwise a second chat line would overwrite
        // the saved tooltip with the first chat line.
        if (ChatDataText("FE.ToolTip.Backup").empty())
            SetUpSetText("FE.ToolTip.Backup", ChatDataText("FE.ToolTip").c_str());
        SetUpSetText("FE.ToolTip", (shownName + ": " + shown).c_str());
    }
}

void ZNChatService::AddHistoryText(const char* name, const char* text, uint32_t colour, uint32_t kind)
{
    const ChatMeasure measure;
    // The name is repeated on every wrapped row, so its scaled width is taken off the room for
    // text before wrapping.
    const float width = kHistoryWidth - measure.Get().TextWidth(name, 1.0f) * kHistoryScale;
    if (!(width > 0.0f))
        return; // not even one byte fits
    std::vector<ZNFE_WrappedLine> lines;
    ZNFE_WrapText(text, measure.Get(), kHistoryScale, width, &lines);
    for (const ZNFE_WrappedLine& line : lines) {
        {
            // The inner block ends the edit before the table is told to refill, so the refill
            // follows the finished change. A failed append drops the remaining rows, while rows
            // already added stay.
            ChatHistoryEdit edit;
            if (edit.History() == nullptr ||
                ZefFailed(edit.History()->AppendLine(name, line.Text.c_str(), colour, kind)))
                return;
        }
        SetUpBroadcastText("FE.PopulateTable", "ChatMessages");
    }
}

void ZNChatService::AddSystemLine(const char* first, const char* name)
{
    const char* found = nullptr;
    // The first text is tried as the name of a data string and used literally when none is found.
    // With the name "Bob" and the text "has left", the line reads "Bob has left".
    const std::string text = ZefSucceeded(ZNGetDataString(first, &found)) && found != nullptr ? found : first;
    const std::string line = std::string(name) + " " + text;
    // In the game's own log too: a notice (a player gone) is news to whoever reads it.
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << "Chat notice: " << line.c_str() << "\n";
    // The name is already part of the line, so the name column stays empty and the text gets the
    // full width.
    AddHistoryText("", line.c_str(), kColourAction, kChatSystem);
}

void ZNChatService::ClearHistory()
{
    SetUpSetText("ZNNET.Chat.Out", "");
    {
        // The four columns are emptied within one edit so that their lengths stay equal, and the
        // edit closes before the table is refilled.
        ChatHistoryEdit edit;
        if (ChatMessagesContainer* history = edit.History()) {
            (void)history->m_Sender.Edit(0); // shrinking needs no memory
            (void)history->m_Content.Edit(0);
            (void)history->m_Colour.Edit(0);
            (void)history->m_Scope.Edit(0);
        }
    }
    SetUpBroadcastText("FE.PopulateTable", "ChatMessages");
    m_IgnoreList.clear();
}

void ZNChatService::OpenConsole()
{
    // Opening is refused when already open, when the console changed since the last Update, while
    // the pause menu is shown, or when no players are listed.
    if (m_ConsoleOpen || m_ToggledThisFrame || InputTranslationService::IsPauseMenuShown() || PlayerNames().empty())
        return;
    ChatLog("CHAT open");
    InputTranslationService* input = InputTranslationService::GetInstance();
    if (input != nullptr)
        input->ReleaseAllGroups();
    m_ToggledThisFrame = true;
    m_ConsoleOpen = true;
    SetUpSetInt("Chat.Open", 1);
    // Only in the running game is the top of the HUD hidden and the chat slot set to "Menu";
    // CloseConsole undoes both under the same condition.
    if (FlowInGame()) {
        SetUpBroadcastPlain("HUD.HideTop");
        if (input != nullptr)
            input->SetOverride(InputTranslationService::kSlotChat, "Menu");
    }
    SetUpBroadcastPlain("Chat.HideIndicator");
    SetUpBroadcastText("FE.PopulateTable", "ChatPlayers");
    SetUpBroadcastText("FE.PopulateTable", "ChatMessages");
    // The pop-up is requested last, after both of its tables have been told to fill.
    SetUpBroadcastText("ZNMsg.CreatePopUp", "ZNNETP.Chat");
}

void ZNChatService::CloseConsole()
{
    if (!m_ConsoleOpen || m_ToggledThisFrame)
        return;
    ChatLog("CHAT close");
    m_ToggledThisFrame = true;
    m_ConsoleOpen = false;
    SetUpSetInt("Chat.Open", 0);
    SetUpBroadcastText("ZNMsg.KillPopUpNamed", "ZNNETP.Chat");
    if (FlowInGame()) {
        // Counterpart of the "FE.CreateMouse" that mouse movement broadcasts while the console is
        // open.
        SetUpBroadcastPlain("FE.DeleteMouse");
        SetUpBroadcastPlain("HUD.Show");
        // A null name takes the "Menu" override off the chat slot again.
        if (InputTranslationService* input = InputTranslationService::GetInstance())
            input->SetOverride(InputTranslationService::kSlotChat, nullptr);
    }
    SetUpSetText("GS.OutBox", "");
}
