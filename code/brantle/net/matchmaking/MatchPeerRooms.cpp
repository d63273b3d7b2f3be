// The peer module's rooms: joining the title, group and staging rooms, leaving them, and the chat
// channel events that reach a room.
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/ServerRecord.h"

namespace {
// Codes without a case of their own fall to the default, so a failed join still gets a result that
// is not kMatchJoinOk.
int MatchRoomJoinResult(int chatCode)
{
    switch (chatCode) {
    case kChatEnterFull:
        return kMatchJoinFull;
    case kChatEnterInviteOnly:
        return kMatchJoinInviteOnly;
    case kChatEnterBanned:
        return kMatchJoinBanned;
    case kChatEnterBadPassword:
        return kMatchJoinBadPassword;
    default:
        return kMatchJoinFailed;
    }
}

// Null becomes an empty string, so the result can be passed on through c_str() without a check.
std::string MatchRoomText(const char16_t* text)
{
    return text != nullptr ? ChatTextToUtf8(text) : std::string();
}
} // namespace

// The range test comes first, so a negative kind, such as the -1 from RoomOfChannel, gives false
// instead of indexing outside m_Rooms.
bool MatchPeer::InRoom(int roomKind) const
{
    return roomKind >= 0 && roomKind < kMatchRoomKinds && m_Rooms[roomKind].In;
}

bool MatchPeer::IsJoiningRoom(int roomKind) const
{
    return roomKind >= 0 && roomKind < kMatchRoomKinds && m_Rooms[roomKind].Joining;
}

// The outcome is put in m_Queue under the operation's id, the same id a blocking caller passes to
// WaitFor. The lambda captures its values by copy, so callers may remove the PeerOperation right
// after this call. With a null callback nothing is queued.
void MatchPeer::QueueJoin(MatchJoinRoomCallback callback, void* param, int32_t operationId, int success, int result,
                          int roomKind)
{
    if (callback == nullptr)
        return;
    m_Queue.Add(kPeerJoinRoom, operationId, [callback, param, success, result, roomKind](MatchPeer* peer) {
        callback(peer, success, result, roomKind, param);
    });
}

// Builds the handler table that EnterRoom hands to the chat client with each join. Context carries
// this peer, and the static handlers cast it back to MatchPeer, so the two types must stay in
// step.
ChatChannelHandlers MatchPeer::ChannelHandlers()
{
    ChatChannelHandlers handlers;
    handlers.ChannelMessage = &OnChannelMessage;
    handlers.Kicked = &OnChannelKicked;
    handlers.UserJoined = &OnChannelUserJoined;
    handlers.UserParted = &OnChannelUserParted;
    handlers.UserChangedNick = &OnChannelNickChanged;
    handlers.TopicChanged = &OnChannelTopic;
    handlers.ChannelModeChanged = &OnChannelModes;
    handlers.UserModeChanged = &OnChannelUserMode;
    handlers.UserListUpdated = &OnChannelUserList;
    handlers.BroadcastKeyChanged = &OnChannelBroadcastKey;
    handlers.Context = this;
    return handlers;
}

// Maps a channel name from a chat event to a room kind, or -1 for a null or unknown channel. Only
// rooms being joined or already entered are compared. Once LeaveRoomState has reset a room, late
// events for its channel therefore find nothing and the handlers drop them.
int MatchPeer::RoomOfChannel(const char16_t* channel) const
{
    if (channel == nullptr)
        return -1;
    const std::string name = ChatTextToUtf8(channel);
    for (int room = 0; room < kMatchRoomKinds; ++room)
        if ((m_Rooms[room].Joining || m_Rooms[room].In) && ChatNameEqual(m_Rooms[room].Name, name))
            return room;
    return -1;
}

// Common last step of the joins and of CreateStagingRoom. It expects a registered operation with
// its JoinCallback set and a room that is neither joining nor in. The operation may already be
// removed when this returns, so callers must read what they need from it beforehand.
void MatchPeer::EnterRoom(int roomKind, const std::string& channel, const char* password, PeerOperation* operation)
{
    Room& room = m_Rooms[roomKind];
    operation->RoomKind = roomKind;
    operation->Channel = channel;
    room.Name = channel;
    room.NameW = ChatTextToUtf16(channel);
    room.PublishedFlags = 0;
    // Name and Joining are set before the request goes out, so that RoomOfChannel can already
    // match events for this channel.
    room.Joining = true;
    const int32_t request = m_Chat->Join(channel.c_str(), password != nullptr ? password : "", ChannelHandlers(),
                                         &OnChatEntered, operation, false);
    if (request == 0) {
        // The chat client would not even ask: the join fails here.
        LeaveRoomState(roomKind);
        // The result is queued before the operation is removed, because its callback, parameter
        // and id are read from it.
        QueueJoin(operation->JoinCallback, operation->Param, operation->Id, 0, kMatchJoinFailed, roomKind);
        m_Operations.Remove(operation);
    }
}

// Checks run from the most basic to the most specific and the first failure decides the result, so
// a missing title is reported even when the peer is also offline. Success continues in
// OnChatEntered and OnChatRoomUsers, while a refusal is queued here. Both use the same id, which
// lets the blocking wait serve either path.
void MatchPeer::JoinTitleRoom(const char16_t* password, MatchJoinRoomCallback callback, void* param, bool blocking)
{
    const int32_t id = NextOperationId();
    int result = kMatchJoinOk;
    if (!HasTitle())
        result = kMatchJoinNoTitle;
    else if (!m_Connected)
        result = kMatchJoinNotConnected;
    else if (m_Rooms[kMatchTitleRoom].Joining || m_Rooms[kMatchTitleRoom].In)
        result = kMatchJoinAlreadyIn;
    // A title of "abc" gives "#GSP!abc". The prefix adds five characters, and a name that reaches
    // kRoomNameSize is refused below.
    const std::string channel = "#GSP!" + m_Title;
    if (result == kMatchJoinOk && (channel.empty() || channel.size() >= kRoomNameSize))
        result = kMatchJoinFailed;
    if (result != kMatchJoinOk) {
        QueueJoin(callback, param, id, 0, result, kMatchTitleRoom);
    } else {
        PeerOperation* operation = m_Operations.Add(this, kPeerOpJoinRoom, param, id);
        operation->JoinCallback = callback;
        const std::string text = password != nullptr ? ChatTextBounded(ChatTextToUtf8(password).c_str(), 32) : "";
        EnterRoom(kMatchTitleRoom, channel, text.c_str(), operation);
    }
    if (blocking)
        WaitFor(id);
}

// Works like JoinTitleRoom, without a password. Group 0 is refused because 0 stands for no group:
// LeaveRoomState writes it back when the group room is left. Group 25 gives the channel "#GPG!25".
void MatchPeer::JoinGroupRoom(int32_t groupId, MatchJoinRoomCallback callback, void* param, bool blocking)
{
    const int32_t id = NextOperationId();
    m_GroupId = groupId;
    int result = kMatchJoinOk;
    if (!HasTitle())
        result = kMatchJoinNoTitle;
    else if (!m_Connected)
        result = kMatchJoinNotConnected;
    else if (groupId == 0)
        result = kMatchJoinFailed;
    else if (m_Rooms[kMatchGroupRoom].Joining || m_Rooms[kMatchGroupRoom].In)
        result = kMatchJoinAlreadyIn;
    if (result != kMatchJoinOk) {
        QueueJoin(callback, param, id, 0, result, kMatchGroupRoom);
    } else {
        PeerOperation* operation = m_Operations.Add(this, kPeerOpJoinRoom, param, id);
        operation->JoinCallback = callback;
        EnterRoom(kMatchGroupRoom, "#GPG!" + std::to_string(groupId), nullptr, operation);
    }
    if (blocking)
        WaitFor(id);
}

// Derives the host's channel name from its server record, so no name has to be passed along.
// CreateStagingRoom feeds the same function with the host's own public address, private address
// and port, and both sides must arrive at the same text to meet in one channel.
void MatchPeer::JoinStagingRoom(const ServerRecord* server, const char16_t* password, MatchJoinRoomCallback callback,
                                void* param, bool blocking)
{
    const int32_t id = NextOperationId();
    int result = kMatchJoinOk;
    if (!HasTitle())
        result = kMatchJoinNoTitle;
    else if (!m_Connected)
        result = kMatchJoinNotConnected;
    else if (m_Rooms[kMatchStagingRoom].Joining || m_Rooms[kMatchStagingRoom].In)
        result = kMatchJoinAlreadyIn;
    else if (server == nullptr || server->GetPublicAddress() == 0)
        result = kMatchJoinFailed;
    // Refusals return here because the code below dereferences server, which may be null on this
    // path.
    if (result != kMatchJoinOk) {
        QueueJoin(callback, param, id, 0, result, kMatchStagingRoom);
        if (blocking)
            WaitFor(id);
        return;
    }
    // A reporter can outlive an earlier staging room if its game was running when the room was
    // left. It is shut down before this peer becomes a guest elsewhere.
    ClearStaging();
    const bool hasPrivate = server->HasPrivateAddress();
    // Port and private address go together: a host with a private address is named by its private
    // port, any other by its public port and a private address of 0.
    const uint16_t port = hasPrivate ? server->GetPrivatePort() : server->GetPublicPort();
    const uint32_t privateAddress = hasPrivate ? server->GetPrivateAddress() : 0;
    const std::string channel = StagingRoomName(m_Title, server->GetPublicAddress(), privateAddress, port);
    PeerOperation* operation = m_Operations.Add(this, kPeerOpJoinRoom, param, id);
    operation->JoinCallback = callback;
    if (m_HostRecord != nullptr)
        ServerRecord::Destroy(m_HostRecord);
    // The peer owns this clone and releases it with ServerRecord::Destroy. It is stored before
    // EnterRoom, whose failure path goes through LeaveRoomState and destroys it again.
    m_HostRecord = server->Clone();
    const std::string text = password != nullptr ? ChatTextBounded(ChatTextToUtf8(password).c_str(), 32) : "";
    EnterRoom(kMatchStagingRoom, channel, text.c_str(), operation);
    if (blocking)
        WaitFor(id);
}

// Does nothing unless the room is being joined or entered and the peer has a title and a
// connection. No event is queued for the caller; OnChannelKicked adds its own.
void MatchPeer::LeaveRoom(int roomKind, const char16_t* reason)
{
    if (roomKind < 0 || roomKind >= kMatchRoomKinds || !HasTitle() || !m_Connected)
        return;
    Room& room = m_Rooms[roomKind];
    if (!room.Joining && !room.In)
        return;
    (void)m_Operations.CancelJoins(roomKind);
    // The channel is parted before LeaveRoomState, which wipes the name that Part needs. The
    // temporary UTF-8 reason lives until the end of the full call expression, so its c_str() stays
    // valid during Part.
    if (m_Chat != nullptr)
        m_Chat->Part(room.Name.c_str(), reason != nullptr ? MatchRoomText(reason).c_str() : "");
    LeaveRoomState(roomKind);
}

// Resets the local side of a room without telling the chat server. LeaveRoom uses it after
// parting, and the join steps use it when they fail, so it must cope with a room that was only
// partly set up.
void MatchPeer::LeaveRoomState(int roomKind)
{
    Room& room = m_Rooms[roomKind];
    if (m_Players != nullptr) {
        for (MatchPlayer* player : m_Players->All())
            if (player->InRoom[roomKind])
                RemovePlayerFromRoom(roomKind, player->Nick);
    }
    // Clears the name and both state flags together, so RoomOfChannel no longer matches the
    // channel and a new join is accepted.
    room = Room{};
    if (roomKind == kMatchStagingRoom) {
        // Read before m_Playing is cleared below. A host who leaves after the start keeps the
        // reporter, which then runs until StopGame, ClearStaging or a new StartHosting ends it. A
        // host who leaves before the start has wasPlaying false and stops reporting at once.
        const bool wasPlaying = m_Playing;
        if (m_Hosting) {
            m_Hosting = false;
            m_Playing = false;
            PublishFlags();
        }
        if (!wasPlaying)
            StopReporting();
        if (m_HostRecord != nullptr) {
            ServerRecord::Destroy(m_HostRecord);
            m_HostRecord = nullptr;
        }
        m_Password = false;
    }
    if (roomKind == kMatchGroupRoom)
        m_GroupId = 0;
    PublishFlags();
}

// Drops the hosting state ahead of a new staging room. Unlike LeaveRoomState it also stops the
// reporter of a game in progress, and it leaves the room entry, the player list and m_HostRecord
// alone.
void MatchPeer::ClearStaging()
{
    StopReporting();
    m_Hosting = false;
    m_Playing = false;
    PublishFlags();
}

// Second stage of a join. Entering the channel is not yet success: the room stays in Joining until
// the user list arrives in OnChatRoomUsers, so the join callback is held back until the players
// are known.
void MatchPeer::OnChatEntered(ChatConnection* chat, int success, int code, const char16_t*, void* context)
{
    PeerOperation* operation = static_cast<PeerOperation*>(context);
    MatchPeer* peer = operation->Owner;
    if (!peer->m_Operations.Contains(operation))
        return;
    const int roomKind = operation->RoomKind;
    // A cancelled join only drops its operation. No result is queued and the room's state is left
    // alone, as it may belong to a newer join by now.
    if (operation->Cancelled) {
        peer->m_Operations.Remove(operation);
        return;
    }
    if (success == 0) {
        peer->LeaveRoomState(roomKind);
        peer->QueueJoin(operation->JoinCallback, operation->Param, operation->Id, 0, MatchRoomJoinResult(code),
                        roomKind);
        peer->m_Operations.Remove(operation);
        return;
    }
    // CreateStagingRoom enters the channel without a password, so the password is set on the
    // channel only once it has been entered.
    if (operation->Kind == kPeerOpCreateStaging && !operation->Password.empty())
        chat->SetPassword(operation->Channel.c_str(), true, operation->Password.c_str());
    // Set before ListUsers, because the operation must not be touched after that call.
    operation->AwaitingUsers = true;
    // The answer may come at once (the channel's users are known); the operation is gone after it.
    (void)chat->ListUsers(operation->Channel.c_str(), &OnChatRoomUsers, operation, false);
}

// Last stage of a join. For a created room the reporter has to start first; only then is the room
// marked as entered, filled with players and reported as joined. Each path out removes the
// operation, and each one except cancellation queues a result first.
void MatchPeer::OnChatRoomUsers(ChatConnection* chat, int success, const char16_t*, int count,
                                const char16_t* const* nicks, const int* modeBits, void* context)
{
    PeerOperation* operation = static_cast<PeerOperation*>(context);
    MatchPeer* peer = operation->Owner;
    if (!peer->m_Operations.Contains(operation))
        return;
    const int roomKind = operation->RoomKind;
    if (operation->Cancelled) {
        peer->m_Operations.Remove(operation);
        return;
    }
    if (success == 0) {
        peer->LeaveRoomState(roomKind);
        peer->QueueJoin(operation->JoinCallback, operation->Param, operation->Id, 0, kMatchJoinFailed, roomKind);
        peer->m_Operations.Remove(operation);
        return;
    }
    const bool creating = operation->Kind == kPeerOpCreateStaging;
    // StartHosting runs only for a created room. If it fails, the caller gets kMatchJoinFailed
    // even though the channel itself was entered.
    if (creating && !peer->StartHosting(operation)) {
        peer->LeaveRoomState(roomKind);
        peer->QueueJoin(operation->JoinCallback, operation->Param, operation->Id, 0, kMatchJoinFailed, roomKind);
        peer->m_Operations.Remove(operation);
        return;
    }
    Room& room = peer->m_Rooms[roomKind];
    room.Joining = false;
    room.In = true;
    room.DisplayName = creating ? operation->Name : std::string();
    peer->PublishFlags();
    peer->RequestRoomKeys(roomKind);
    // Null names are skipped, and without a mode array each player starts with mode 0.
    for (int k = 0; k < count; ++k)
        if (nicks[k] != nullptr)
            (void)peer->AddPlayerToRoom(roomKind, ChatTextToUtf8(nicks[k]), modeBits != nullptr ? modeBits[k] : 0);
    // The topic carries the room's name to the others, whose OnChannelTopic stores it as
    // DisplayName. A maximum of 0 means no limit is set on the channel.
    if (creating) {
        chat->SetTopic(operation->Channel.c_str(), operation->Name.c_str());
        if (peer->m_MaxPlayers != 0)
            chat->SetLimit(operation->Channel.c_str(), peer->m_MaxPlayers);
    }
    peer->QueueJoin(operation->JoinCallback, operation->Param, operation->Id, 1, kMatchJoinOk, roomKind);
    peer->m_Operations.Remove(operation);
}

// The room is left before the event is queued. The texts are copied into the event, so it does not
// depend on the chat client's buffers when it runs later.
void MatchPeer::OnChannelKicked(ChatConnection*, const char16_t* channel, const char16_t* kicker,
                                const char16_t* reason, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0)
        return;
    peer->LeaveRoom(roomKind, nullptr);
    peer->QueueEvent(kPeerKicked, [roomKind, who = std::u16string(kicker != nullptr ? kicker : u""),
                                   why = std::u16string(reason != nullptr ? reason : u"")](MatchPeer* self) {
        if (self->m_Callbacks.Kicked != nullptr)
            self->m_Callbacks.Kicked(self, roomKind, who.c_str(), why.c_str(), self->m_Callbacks.Param);
    });
}

void MatchPeer::OnChannelUserJoined(ChatConnection* chat, const char16_t* channel, const char16_t* nick, int modeBits,
                                    void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || nick == nullptr)
        return;
    const std::string name = ChatTextToUtf8(nick);
    MatchPlayer* player = peer->AddPlayerToRoom(roomKind, name, modeBits);
    if (player == nullptr)
        return;
    std::string userName, address;
    // The chat client's cached user entry is consulted only while the player's address is unknown.
    if (!player->AddressKnown && chat->CachedUser(name.c_str(), &userName, &address))
        peer->LearnAddress(player, userName);
    // The event holds the nick as text and not the player pointer, since the player may have left
    // again before the queue runs.
    peer->QueueEvent(kPeerPlayerJoined, [roomKind, who = ChatTextToUtf16(player->Nick)](MatchPeer* self) {
        if (self->m_Callbacks.PlayerJoined != nullptr)
            self->m_Callbacks.PlayerJoined(self, roomKind, who.c_str(), self->m_Callbacks.Param);
    });
}

void MatchPeer::OnChannelUserParted(ChatConnection*, const char16_t* channel, const char16_t* nick, int why,
                                    const char16_t* reason, const char16_t*, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || nick == nullptr)
        return;
    const std::string name = ChatTextToUtf8(nick);
    // Someone not listed in this room produces no event, so a repeated part is reported once.
    if (peer->m_Players == nullptr || peer->m_Players->Find(name) == nullptr ||
        !peer->m_Players->Find(name)->InRoom[roomKind])
        return;
    peer->RemovePlayerFromRoom(roomKind, name);
    // For these two codes the callback receives the fixed text "Kicked" in place of the reason.
    const bool kicked = why == 2 || why == 3;
    peer->QueueEvent(kPeerPlayerLeft, [roomKind, who = std::u16string(nick),
                                       text = kicked
                                                  ? std::u16string(u"Kicked")
                                                  : std::u16string(reason != nullptr ? reason : u"")](MatchPeer* self) {
        if (self->m_Callbacks.PlayerLeft != nullptr)
            self->m_Callbacks.PlayerLeft(self, roomKind, who.c_str(), text.c_str(), self->m_Callbacks.Param);
    });
}

// An empty topic is ignored and the current name kept. While the room is still being joined the
// name is stored without an event.
void MatchPeer::OnChannelTopic(ChatConnection*, const char16_t* channel, const char16_t* topic, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || topic == nullptr || topic[0] == u'\0')
        return;
    peer->m_Rooms[roomKind].DisplayName = ChatTextBounded(ChatTextToUtf8(topic).c_str(), kDisplayNameSize);
    if (!peer->m_Rooms[roomKind].In)
        return;
    peer->QueueEvent(kPeerRoomNameChanged, [roomKind](MatchPeer* self) {
        if (self->m_Callbacks.RoomNameChanged != nullptr)
            self->m_Callbacks.RoomNameChanged(self, roomKind, self->m_Callbacks.Param);
    });
}

void MatchPeer::OnChannelModes(ChatConnection*, const char16_t* channel, const ChatChannelModes* modes, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || modes == nullptr)
        return;
    // The modes are copied into the event, and the callback gets a pointer to that copy, not to
    // the chat client's structure.
    peer->QueueEvent(kPeerRoomModeChanged, [roomKind, copy = *modes](MatchPeer* self) {
        if (self->m_Callbacks.RoomModeChanged != nullptr)
            self->m_Callbacks.RoomModeChanged(self, roomKind, &copy, self->m_Callbacks.Param);
    });
}

void MatchPeer::OnChannelUserList(ChatConnection*, const char16_t*, void*)
{
    // The chat client's own list changes are followed through joins and parts.
}
