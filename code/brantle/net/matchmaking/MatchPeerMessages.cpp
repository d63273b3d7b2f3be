// Room and private messages as the peer module reads them: plain messages pass to the lobby, UTMs
// are split into command and parameters, and the staging room's game start and ready texts change
// the module's state. Everything here comes from other players and is checked before it counts.
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"

#include <memory>

namespace {
// Commands of this length or longer are dropped, so the longest accepted has 7 bytes.
constexpr size_t kMatchMaxCommand = 8;
constexpr size_t kMatchMaxParameters = 511;

// A text shorter than the prefix compares unequal, so no length check is needed.
bool MatchStartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// The length test has to come first: for a shorter text the subtraction would wrap and compare
// would throw.
bool MatchEndsWith(const std::string& text, const char* suffix)
{
    const size_t length = std::char_traits<char>::length(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}
} // namespace

void MatchPeer::OnChannelMessage(ChatConnection*, const char16_t* channel, const char16_t* nick, const char16_t* text,
                                 int type, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || nick == nullptr || text == nullptr)
        return;
    peer->HandleMessage(roomKind, ChatTextToUtf8(nick), ChatTextToUtf8(text), type);
}

// Passes -1 as the room, which the handlers below read as a private message.
void MatchPeer::OnChatPrivateMessage(ChatConnection*, const char16_t* nick, const char16_t* text, int type,
                                     void* context)
{
    if (nick == nullptr || text == nullptr)
        return;
    static_cast<MatchPeer*>(context)->HandleMessage(-1, ChatTextToUtf8(nick), ChatTextToUtf8(text), type);
}

// Sorts by content first and by type second: "@@@" control texts, then UTMs, then ordinary chat.
// Control texts are consumed here whatever their type and never show up as chat. In a room they
// count only in the staging room and from a player known to be there.
void MatchPeer::HandleMessage(int roomKind, const std::string& nick, const std::string& text, int type)
{
    MatchPlayer* player = FindPlayer(nick);
    // The test for a negative room must stay first, as it guards the array index.
    const bool known = player != nullptr && (roomKind < 0 || player->InRoom[roomKind]);
    // A bare "@@@" or one followed by a space is ordinary chat.
    if (text.size() >= 4 && MatchStartsWith(text, "@@@") && text[3] != ' ') {
        if (roomKind >= 0 && (roomKind != kMatchStagingRoom || !known))
            return;
        // The text form of a game start is replayed as a UTM with command GML and no parameters,
        // so it takes the same checks and also raises RoomUTM. Sent privately it is swallowed
        // without effect, as is one ending in "/OLD".
        if (roomKind >= 0 && MatchStartsWith(text, "@@@GML")) {
            if (!MatchEndsWith(text, "/OLD"))
                HandleUtm(roomKind, nick, "GML", kChatMessageUtm);
        } else if (MatchStartsWith(text, "@@@NFO")) {
            HandleReadyText(nick, text);
        }
        return;
    }
    if (type == kChatMessageUtm || type == kChatMessageAtm) {
        HandleUtm(roomKind, nick, text, type);
        return;
    }
    // The range test relies on the chat types from plain to notice being numbered in a row.
    if (type < kChatMessagePlain || type > kChatMessageNotice)
        return;
    const std::u16string who = ChatTextToUtf16(nick), message = ChatTextToUtf16(text);
    if (roomKind >= 0) {
        QueueEvent(kPeerRoomMessage, [roomKind, who, message, type](MatchPeer* self) {
            if (self->m_Callbacks.RoomMessage != nullptr)
                self->m_Callbacks.RoomMessage(self, roomKind, who.c_str(), message.c_str(), type,
                                              self->m_Callbacks.Param);
        });
    } else {
        QueueEvent(kPeerPrivateMessage, [who, message, type](MatchPeer* self) {
            if (self->m_Callbacks.PrivateMessage != nullptr)
                self->m_Callbacks.PrivateMessage(self, who.c_str(), message.c_str(), type, self->m_Callbacks.Param);
        });
    }
}

// Splits at the first slash or space only: "ABC/1 2" gives command "ABC" and parameters "1 2".
// Only a known sender, in that room if there is one, can change the module's state, but the event
// goes to the user for unknown senders as well.
void MatchPeer::HandleUtm(int roomKind, const std::string& nick, const std::string& text, int type)
{
    const size_t end = text.find_first_of("/ ");
    const std::string command = text.substr(0, end);
    if (command.size() >= kMatchMaxCommand)
        return;
    std::string parameters;
    // A separator at the very end is fine: substr at exactly the text's size returns an empty
    // string.
    if (end != std::string::npos)
        parameters = text.substr(end + 1, kMatchMaxParameters);
    MatchPlayer* player = FindPlayer(nick);
    // Runs before the UTM event is queued, so GameStarted enters the queue ahead of the UTM that
    // caused it.
    if (player != nullptr && (roomKind < 0 || player->InRoom[roomKind])) {
        if (MatchStartsWith(command, "GM"))
            HandleGameStart(roomKind, nick, parameters);
        else if (MatchStartsWith(command, "PN"))
            HandleCrossPing(roomKind, nick, parameters);
    }
    const int authenticated = type == kChatMessageAtm ? 1 : 0;
    const std::u16string who = ChatTextToUtf16(nick), name = ChatTextToUtf16(command),
                         rest = ChatTextToUtf16(parameters);
    if (roomKind >= 0) {
        QueueEvent(kPeerRoomUTM, [roomKind, who, name, rest, authenticated](MatchPeer* self) {
            if (self->m_Callbacks.RoomUTM != nullptr)
                self->m_Callbacks.RoomUTM(self, roomKind, who.c_str(), name.c_str(), rest.c_str(), authenticated,
                                          self->m_Callbacks.Param);
        });
    } else {
        QueueEvent(kPeerPlayerUTM, [who, name, rest, authenticated](MatchPeer* self) {
            if (self->m_Callbacks.PlayerUTM != nullptr)
                self->m_Callbacks.PlayerUTM(self, who.c_str(), name.c_str(), rest.c_str(), authenticated,
                                            self->m_Callbacks.Param);
        });
    }
}

// A start counts only if this peer sits in the staging room without hosting and the sender is an
// operator there. It may come through that room or privately; anything else is ignored.
void MatchPeer::HandleGameStart(int roomKind, const std::string& nick, const std::string& parameters)
{
    MatchPlayer* player = FindPlayer(nick);
    if (player == nullptr || (roomKind >= 0 && roomKind != kMatchStagingRoom) || !m_Rooms[kMatchStagingRoom].In ||
        m_Hosting || !player->InRoom[kMatchStagingRoom] || (player->Flags[kMatchStagingRoom] & kMatchFlagOperator) == 0)
        return;
    // Set before PublishFlags so that the flags sent out can reflect it.
    m_Playing = true;
    PublishFlags();
    // The event runs later, when m_HostRecord may have changed, so it carries its own copy,
    // released through Destroy when the last holder lets go.
    std::shared_ptr<ServerRecord> host(m_HostRecord != nullptr ? m_HostRecord->Clone() : nullptr,
                                       [](ServerRecord* record) { ServerRecord::Destroy(record); });
    QueueEvent(kPeerGameStarted, [host, message = ChatTextToUtf16(parameters)](MatchPeer* self) {
        if (self->m_Callbacks.GameStarted != nullptr)
            self->m_Callbacks.GameStarted(self, host.get(), message.c_str(), self->m_Callbacks.Param);
    });
}

// Private texts reach this without a room check, so the sender's place in the staging room is
// tested here. Texts ending in "X\" leave the state alone.
void MatchPeer::HandleReadyText(const std::string& nick, const std::string& text)
{
    MatchPlayer* player = FindPlayer(nick);
    if (player == nullptr || !player->InRoom[kMatchStagingRoom] || MatchEndsWith(text, "X\\"))
        return;
    const size_t at = text.find("\\$flags$\\");
    if (at == std::string::npos)
        return;
    bool ready = false;
    // The marker is 9 characters long. In "@@@NFO\$flags$\ar\" it is found at 6, so reading starts
    // at 15, passes the a and finds the r. Stopping at the next backslash keeps an r in later text
    // from counting; without an r the ready bit is cleared.
    for (size_t k = at + 9; k < text.size() && text[k] != '\\'; ++k) {
        if (text[k] == 'r') {
            ready = true;
            break;
        }
    }
    // Older clients' ready state: the bit only, without callbacks.
    if (ready)
        player->Flags[kMatchStagingRoom] |= kMatchFlagReady;
    else
        player->Flags[kMatchStagingRoom] &= ~kMatchFlagReady;
}
