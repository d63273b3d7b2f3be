// The internet lobby's chat: lines to the current room or one player, and the lines the service
// delivers. A line the front end sends can leave twice (the browser and its service both hear
// "GS.SendChat"), so a line equal to the one before it, from the same nick, is dropped once.
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/net/game/NetBrowser.h"
#include "code/brantle/net/game/NetBrowserSupport.h"
#include "code/brantle/net/lobby/NetListedGame.h"
#include "code/brantle/net/lobby/PlayerDetectionMessage.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

namespace {

// "Chat.Message" in the shape of every chat line; synchronous, so the texts outlive the handlers.
void ChatPostLine(int32_t kind, const std::string& sender, const std::string& recipient, const std::string& text)
{
    const int32_t id = ZNFindMessageId("Chat.Message");
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return;
    PlayerDetectionMessage line{uint16_t(id)};
    line.Number = kind;
    line.Texts[0] = sender.c_str();
    line.Texts[1] = recipient.c_str();
    line.Texts[2] = text.c_str();
    (void)MessageRegistrationService::SendMessage(&line);
}

} // namespace

void NetBrowser::EscapeChatText(std::string* text)
{
    EscapeNetChatText(text);
}

void NetBrowser::ForgetChatLine()
{
    m_LastChatText.clear();
    m_LastChatNick.clear();
    m_LastChatRoom = kNoRoom;
}

int32_t NetBrowser::SendChat(int32_t kind, const char* recipient, const char* text)
{
    if (m_Peer == nullptr || !m_Peer->IsConnected())
        return 1;
    const std::string line = text != nullptr ? text : "";
    const int room = NetBrowserRoomOr(m_LobbyState);
    switch (kind) {
    case kChatRoom:
        m_Peer->MessageRoom(room, ChatTextToUtf16(line).c_str(), 0);
        return 0;
    case kChatPrivate:
        if (recipient != nullptr && recipient[0] != '\0')
            m_Peer->MessagePlayer(ChatTextToUtf16(recipient).c_str(), ChatTextToUtf16(line).c_str(), 0);
        return 0;
    case kChatAnonymous:
        m_Peer->MessageRoom(room, ChatTextToUtf16(std::string(1, kAnonymousMark) + line).c_str(), 0);
        return 0;
    case kChatAction:
        m_Peer->MessageRoom(room, ChatTextToUtf16(line).c_str(), 1);
        return 0;
    default:
        return 1;
    }
}

void NetBrowser::OnRoomMessage(int roomKind, const std::string& nick, const std::string& text, int type)
{
    if (text == m_LastChatText && nick == m_LastChatNick && roomKind == m_LastChatRoom) {
        ForgetChatLine();
        return;
    }
    std::string shown = text;
    EscapeChatText(&shown);
    if (nick != m_LocalNick && roomKind == m_LobbyState) {
        int32_t kind = type == 1 ? kChatAction : kChatRoom;
        std::string body = shown;
        if (!body.empty() && body[0] == kAnonymousMark) {
            kind = kChatAnonymous;
            body.erase(0, 1);
        }
        ChatPostLine(kind, nick, m_LocalNick, body);
    }
    m_LastChatText = shown;
    m_LastChatNick = nick;
    m_LastChatRoom = roomKind;
}

void NetBrowser::OnPrivateMessage(const std::string& nick, const std::string& text)
{
    std::string shown = text;
    EscapeChatText(&shown);
    if (shown == m_LastChatText && nick == m_LastChatNick) {
        ForgetChatLine();
        return;
    }
    ChatPostLine(kChatPrivate, nick, m_LocalNick, shown);
    m_LastChatText = shown;
    m_LastChatNick = nick;
}
