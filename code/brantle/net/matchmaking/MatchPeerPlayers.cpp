// The peer module's players: the table, membership per room, flags from "b_flags" and chat modes,
// addresses from user names, the module's own flags, room keys and the player queries.
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/PeerAddressCode.h"

#include <algorithm>

namespace {
// Letter order and repeats do not matter, and unknown letters are ignored: "sg" gives staging and
// playing, and so does "gxs". Operator and voice have no letter here; they come from the chat
// modes.
int32_t MatchFlagsFromLetters(std::string_view text)
{
    int32_t flags = 0;
    for (char c : text) {
        switch (c) {
        case 's':
            flags |= kMatchFlagStaging;
            break;
        case 'r':
            flags |= kMatchFlagReady;
            break;
        case 'g':
            flags |= kMatchFlagPlaying;
            break;
        case 'a':
            flags |= kMatchFlagAway;
            break;
        case 'h':
            flags |= kMatchFlagHost;
            break;
        default:
            break;
        }
    }
    return flags;
}

int32_t MatchFlagsFromModes(int modeBits)
{
    return ((modeBits & kChatUserOperator) != 0 ? kMatchFlagOperator : 0) |
           ((modeBits & kChatUserVoice) != 0 ? kMatchFlagVoice : 0);
}

// The flags that chat modes own. The rest come from "b_flags", and this mask lets either source
// update its own part of a player's flags without wiping the other's.
constexpr int32_t kMatchModeFlags = kMatchFlagOperator | kMatchFlagVoice;

std::string MatchPlayerText(const char16_t* text)
{
    return text != nullptr ? ChatTextToUtf8(text) : std::string();
}

// Owned UTF-16 copies of texts and the pointer array a callback takes.
struct MatchTextList
{
    std::vector<std::u16string> Texts;
    // The pointers are built on demand because a list is moved or copied into a queued event, and
    // a short string may keep its characters inside the object, so pointers taken earlier could
    // dangle. They hold as long as this list lives and Texts stays unchanged.
    std::vector<const char16_t*> Pointers() const
    {
        std::vector<const char16_t*> pointers;
        for (const std::u16string& text : Texts)
            pointers.push_back(text.c_str());
        return pointers;
    }
};

// The result has one entry per index even when the array or an entry is null; such a text becomes
// empty. Key and value lists made with the same count therefore stay parallel.
MatchTextList MatchCopyTexts(int count, const char16_t* const* texts)
{
    MatchTextList list;
    for (int k = 0; k < count; ++k)
        list.Texts.emplace_back(texts != nullptr && texts[k] != nullptr ? texts[k] : u"");
    return list;
}
} // namespace

// Only one bucket is searched, so this works as long as names that ChatNameEqual treats as equal
// also get the same ChatNameHash.
MatchPlayer* MatchPlayerTable::Find(std::string_view nick)
{
    for (auto& player : m_Buckets[size_t(ChatNameHash(nick, kBuckets))])
        if (ChatNameEqual(player->Nick, nick))
            return player.get();
    return nullptr;
}

// Does not look for an existing record, so callers must call Find first or the table holds the
// nick twice. The record is held by unique_ptr, so its address stays the same when the bucket
// grows.
MatchPlayer* MatchPlayerTable::Add(const std::string& nick)
{
    auto player = std::make_unique<MatchPlayer>();
    player->Nick = nick;
    auto& bucket = m_Buckets[size_t(ChatNameHash(nick, kBuckets))];
    bucket.push_back(std::move(player));
    return bucket.back().get();
}

void MatchPlayerTable::Remove(std::string_view nick)
{
    // Callers often pass the record's own nick: the name is found first, and only then is the record
    // (and the text the view points into) freed.
    auto& bucket = m_Buckets[size_t(ChatNameHash(nick, kBuckets))];
    const auto found = std::find_if(bucket.begin(), bucket.end(),
                                    [nick](const auto& player) { return ChatNameEqual(player->Nick, nick); });
    if (found != bucket.end())
        bucket.erase(found);
}

// A snapshot of raw pointers in bucket order, not in order of arrival. Removing a player while
// walking it leaves that player's pointer dangling.
std::vector<MatchPlayer*> MatchPlayerTable::All()
{
    std::vector<MatchPlayer*> all;
    for (auto& bucket : m_Buckets)
        for (auto& player : bucket)
            all.push_back(player.get());
    return all;
}

size_t MatchPlayerTable::Size() const
{
    size_t size = 0;
    for (const auto& bucket : m_Buckets)
        size += bucket.size();
    return size;
}

// Gives null when there is no table, no nick, or the module is neither in the room nor joining it.
// One record serves a player in several rooms, so a second room just sets another membership.
MatchPlayer* MatchPeer::AddPlayerToRoom(int roomKind, const std::string& nick, int modeBits)
{
    if (m_Players == nullptr || nick.empty() || (!m_Rooms[roomKind].Joining && !m_Rooms[roomKind].In))
        return nullptr;
    // The nick is cut to the size limit before the lookup, so that a long nick finds the record
    // stored under its shortened form instead of adding another.
    const std::string name = ChatTextBounded(nick.c_str(), kNickSize);
    MatchPlayer* player = m_Players->Find(name);
    if (player == nullptr) {
        player = m_Players->Add(name);
        player->Local = ChatNameEqual(name, m_Nick);
    }
    // The count follows the membership flag, so adding a player who is already there does not
    // count twice. RemovePlayerFromRoom relies on the same pairing.
    if (!player->InRoom[roomKind]) {
        player->InRoom[roomKind] = true;
        ++m_RoomCounts[roomKind];
    }
    // This overwrites what "b_flags" had set as well; those flags return with the next key answer
    // or broadcast.
    player->Flags[roomKind] = MatchFlagsFromModes(modeBits);
    if (m_Pinging) {
        // Joining a room can only turn these on, since another room may already need them. Turning
        // them off takes the full recount in ResetPingFlags.
        player->Ping.PingThis = player->Ping.PingThis || m_PingRooms[roomKind];
        player->Ping.CrossPingThis = player->Ping.CrossPingThis || m_CrossPingRooms[roomKind];
        if (roomKind == kMatchStagingRoom)
            player->Ping.PingNow = true;
    }
    return player;
}

// Recounts from nothing over the rooms the player is in, because a flag may be owed to more than
// one room: leaving one must not stop pings that another still needs. With pinging off both flags
// stay false.
void MatchPeer::ResetPingFlags(MatchPlayer* player)
{
    player->Ping.PingThis = false;
    player->Ping.CrossPingThis = false;
    if (!m_Pinging)
        return;
    for (int room = 0; room < kMatchRoomKinds; ++room) {
        if (!player->InRoom[room])
            continue;
        player->Ping.PingThis = player->Ping.PingThis || m_PingRooms[room];
        player->Ping.CrossPingThis = player->Ping.CrossPingThis || m_CrossPingRooms[room];
    }
}

void MatchPeer::RemovePlayerFromRoom(int roomKind, const std::string& nick)
{
    MatchPlayer* player = m_Players != nullptr ? m_Players->Find(nick) : nullptr;
    if (player == nullptr || !player->InRoom[roomKind])
        return;
    player->InRoom[roomKind] = false;
    player->Flags[roomKind] = 0;
    --m_RoomCounts[roomKind];
    // Must come after the membership is cleared, or the room just left would still count towards
    // the ping flags.
    ResetPingFlags(player);
    // The record goes with the last room. Any pointer a caller kept to this player is invalid from
    // here on.
    if (!player->InRoom[0] && !player->InRoom[1] && !player->InRoom[2])
        m_Players->Remove(nick);
}

// The single place where flag changes become events; equal flags raise none. The new value is
// stored before anything is queued, so a callback that asks for the flags finds the new state.
void MatchPeer::SetPlayerFlags(int roomKind, MatchPlayer* player, int32_t flags)
{
    const int32_t old = player->Flags[roomKind];
    if (old == flags)
        return;
    player->Flags[roomKind] = flags;
    const std::u16string nick = ChatTextToUtf16(player->Nick);
    // XOR leaves the bits that differ. Going from ready and operator to operator alone leaves the
    // ready bit, so ReadyChanged is queued with 0, followed by the general flags event. Going from
    // operator to operator and voice queues the general event alone.
    if (roomKind == kMatchStagingRoom && ((old ^ flags) & kMatchFlagReady) != 0) {
        const int ready = (flags & kMatchFlagReady) != 0 ? 1 : 0;
        QueueEvent(kPeerReadyChanged, [nick, ready](MatchPeer* self) {
            if (self->m_Callbacks.ReadyChanged != nullptr)
                self->m_Callbacks.ReadyChanged(self, nick.c_str(), ready, self->m_Callbacks.Param);
        });
    }
    QueueEvent(kPeerPlayerFlagsChanged, [roomKind, nick, old, flags](MatchPeer* self) {
        if (self->m_Callbacks.PlayerFlagsChanged != nullptr)
            self->m_Callbacks.PlayerFlagsChanged(self, roomKind, nick.c_str(), old, flags, self->m_Callbacks.Param);
    });
}

// The first address that can be read is kept; later user names do not replace it. Decoding goes
// into locals, so an unreadable name leaves the record untouched, and AddressKnown covers both the
// address and the profile id.
void MatchPeer::LearnAddress(MatchPlayer* player, const std::string& userName)
{
    uint32_t address = 0;
    int32_t profileId = 0;
    if (player->AddressKnown || !PeerReadUserName(userName, &address, &profileId))
        return;
    player->Address = address;
    player->ProfileId = profileId;
    player->AddressKnown = true;
    ResetPingFlags(player);
}

// Tells the rooms about this module's own state by storing "b_flags" under its own nick. A host in
// the staging room who is not playing publishes "sh" there and "s" in another joined room.
void MatchPeer::PublishFlags()
{
    if (m_Chat == nullptr || !m_Connected)
        return;
    const bool staging = m_Rooms[kMatchStagingRoom].In;
    for (int roomKind = 0; roomKind < kMatchRoomKinds; ++roomKind) {
        Room& room = m_Rooms[roomKind];
        if (!room.Joining && !room.In)
            continue;
        std::string text;
        if (staging)
            text += 's';
        if (roomKind == kMatchStagingRoom && m_Hosting)
            text += 'h';
        if (m_Playing)
            text += 'g';
        const int32_t bits = MatchFlagsFromLetters(text);
        // Compares with what this room was last sent, so repeated calls cost no chat traffic. An
        // empty text is still stored when the flags drop to none, which clears the old letters.
        if (bits == room.PublishedFlags)
            continue;
        const char* keys[] = {"b_flags"};
        const char* values[] = {text.c_str()};
        m_Chat->StoreChannelKeys(room.Name.c_str(), m_Nick.c_str(), 1, keys, values);
        room.PublishedFlags = bits;
    }
}

void MatchPeer::RequestRoomKeys(int roomKind)
{
    if (m_Chat == nullptr)
        return;
    // The order matters: a count of 1 cuts off "username", which is asked for just in rooms with
    // pings, where the addresses are needed. OnChatRoomKeys applies the same condition when it
    // closes the lists.
    const char* keys[] = {"b_flags", "username"};
    (void)m_Chat->QueryChannelKeys(m_Rooms[roomKind].Name.c_str(), "*", m_PingRooms[roomKind] ? 2 : 1, keys,
                                   &OnChatRoomKeys, this, false);
}

void MatchPeer::QueuePlayerInfo(int roomKind, const MatchPlayer* player, const char* nick)
{
    // Kept apart from the name because a null nick marks the end of the list, and the copied
    // string could not tell null from empty.
    const bool hasNick = nick != nullptr;
    const std::u16string name = hasNick ? ChatTextToUtf16(nick) : std::u16string();
    // Zero stands for an address or profile id that is not known yet.
    const uint32_t address = player != nullptr && player->AddressKnown ? player->Address : 0;
    const int32_t profileId = player != nullptr && player->AddressKnown ? player->ProfileId : 0;
    if (m_Callbacks.PlayerInfo == nullptr)
        return;
    QueueEvent(kPeerPlayerInfo, [roomKind, hasNick, name, address, profileId](MatchPeer* self) {
        // A list for a room the module has left since is dropped.
        if (self->m_Callbacks.PlayerInfo != nullptr && self->InRoom(roomKind))
            self->m_Callbacks.PlayerInfo(self, roomKind, hasNick ? name.c_str() : nullptr, address, profileId,
                                         self->m_Callbacks.Param);
    });
}

void MatchPeer::QueueRoomKeyChanged(int roomKind, const std::string& nick, const std::string& key,
                                    const std::string* value)
{
    // The callback gets null for a missing value and an empty text for an empty one; the copy
    // alone would lose that difference.
    const bool hasValue = value != nullptr;
    QueueEvent(kPeerRoomKeyChanged, [roomKind, who = ChatTextToUtf16(nick), name = ChatTextToUtf16(key), hasValue,
                                     text = hasValue ? ChatTextToUtf16(*value) : std::u16string()](MatchPeer* self) {
        if (self->m_Callbacks.RoomKeyChanged != nullptr)
            self->m_Callbacks.RoomKeyChanged(self, roomKind, who.c_str(), name.c_str(),
                                             hasValue ? text.c_str() : nullptr, self->m_Callbacks.Param);
    });
}

// Common path for keys from room lists, broadcasts and answers to GetRoomKeys. It first updates
// the player's record and then queues the events, and it ignores nicks that are not in the room.
void MatchPeer::TakeRoomKey(int roomKind, const std::string& nick, const std::string& key, const std::string* value)
{
    // A made-up nick that OnChatRoomKeys passes to close a list. It has no player record, so it
    // must be handled before the lookup, which would drop it.
    if (nick == "(END)") {
        if (key == "username")
            QueuePlayerInfo(roomKind, nullptr, nullptr);
        else if (key == "b_flags")
            QueueRoomKeyChanged(roomKind, nick, key, nullptr);
        return;
    }
    MatchPlayer* player = m_Players != nullptr ? m_Players->Find(nick) : nullptr;
    if (player == nullptr || !player->InRoom[roomKind])
        return;
    if (key == "username") {
        if (value != nullptr)
            LearnAddress(player, *value);
        // Queued even when the user name could not be read; the callback then gets the nick with
        // address 0.
        QueuePlayerInfo(roomKind, player, player->Nick.c_str());
    } else if (key == "b_flags" && value != nullptr) {
        // Operator and voice survive and the rest is replaced. An operator who was ready and now
        // sends "sg" ends up as operator, staging and playing, no longer ready.
        SetPlayerFlags(roomKind, player, (player->Flags[roomKind] & kMatchModeFlags) | MatchFlagsFromLetters(*value));
    }
    // Keys with another prefix raise no event here. compare also copes with keys shorter than two
    // characters, which simply do not match.
    if (key.compare(0, 2, "b_") == 0)
        QueueRoomKeyChanged(roomKind, player->Nick, key, value);
}

void MatchPeer::OnChatRoomKeys(ChatConnection*, int success, const char16_t* channel, const char16_t* nick, int count,
                               const char16_t* const* keys, const char16_t* const* values, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    // The room is looked up by channel name when the answer arrives, so an answer for a channel
    // that is no longer one of the rooms is dropped.
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || success == 0)
        return;
    // The chat client ends a list with an answer without nick.
    if (nick == nullptr || nick[0] == u'\0') {
        peer->TakeRoomKey(roomKind, "(END)", "b_flags", nullptr);
        if (peer->m_PingRooms[roomKind])
            peer->TakeRoomKey(roomKind, "(END)", "username", nullptr);
        return;
    }
    const std::string who = ChatTextToUtf8(nick);
    for (int k = 0; k < count; ++k) {
        if (keys[k] == nullptr)
            continue;
        // A key without a value counts as empty rather than absent, so an empty "b_flags" clears
        // the flags that came from letters.
        const std::string value = values != nullptr && values[k] != nullptr ? ChatTextToUtf8(values[k]) : "";
        peer->TakeRoomKey(roomKind, who, ChatTextToUtf8(keys[k]), &value);
    }
}

void MatchPeer::OnChannelBroadcastKey(ChatConnection*, const char16_t* channel, const char16_t* nick,
                                      const char16_t* key, const char16_t* value, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || nick == nullptr || key == nullptr)
        return;
    const std::string text = MatchPlayerText(value);
    peer->TakeRoomKey(roomKind, ChatTextToUtf8(nick), ChatTextToUtf8(key), &text);
}

// The counterpart of the "b_flags" step in TakeRoomKey: here the mode flags are replaced and the
// letter flags kept, so losing operator status does not make a ready player unready.
void MatchPeer::OnChannelUserMode(ChatConnection*, const char16_t* channel, const char16_t* nick, int modeBits,
                                  void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    MatchPlayer* player = roomKind >= 0 && nick != nullptr ? peer->FindPlayer(ChatTextToUtf8(nick)) : nullptr;
    if (player == nullptr || !player->InRoom[roomKind])
        return;
    peer->SetPlayerFlags(roomKind, player,
                         (player->Flags[roomKind] & ~kMatchModeFlags) | MatchFlagsFromModes(modeBits));
}

void MatchPeer::OnChannelNickChanged(ChatConnection*, const char16_t* channel, const char16_t* oldNick,
                                     const char16_t* newNick, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    const int roomKind = peer->RoomOfChannel(channel);
    if (roomKind < 0 || oldNick == nullptr || newNick == nullptr || peer->m_Players == nullptr)
        return;
    const std::string from = ChatTextToUtf8(oldNick);
    const std::string to = ChatTextBounded(ChatTextToUtf8(newNick).c_str(), kNickSize);
    if (to.empty())
        return;
    // The chat client reports the change once per channel; the record moves at the first.
    if (MatchPlayer* player = peer->m_Players->Find(from);
        player != nullptr && !ChatNameEqual(from, to) && peer->m_Players->Find(to) == nullptr) {
        // The record has to be copied before Remove frees it. The copy carries rooms, flags,
        // address and ping state over to the new nick, so the room counts need no change. Pointers
        // to the old record become invalid.
        MatchPlayer moved = *player;
        moved.Nick = to;
        peer->m_Players->Remove(from);
        *peer->m_Players->Add(to) = moved;
    }
    // Looked up under the new nick, because on a report for a second channel the record has
    // already moved.
    MatchPlayer* player = peer->m_Players->Find(to);
    if (player == nullptr || !player->InRoom[roomKind])
        return;
    peer->QueueEvent(
        kPeerPlayerChangedNick, [roomKind, a = std::u16string(oldNick), b = ChatTextToUtf16(to)](MatchPeer* self) {
            if (self->m_Callbacks.PlayerChangedNick != nullptr)
                self->m_Callbacks.PlayerChangedNick(self, roomKind, a.c_str(), b.c_str(), self->m_Callbacks.Param);
        });
}

// Calls back directly instead of through the queue. Players get indexes from 0, and a last call
// with index -1 and no nick ends the list; an empty room gives just that call. If the module is
// not in the room there is a single call with success 0.
void MatchPeer::EnumPlayers(int roomKind, MatchEnumPlayersCallback callback, void* param)
{
    if (callback == nullptr)
        return;
    if (!InRoom(roomKind) || m_Players == nullptr) {
        callback(this, 0, roomKind, -1, nullptr, 0, param);
        return;
    }
    int index = 0;
    for (MatchPlayer* player : m_Players->All()) {
        if (!player->InRoom[roomKind])
            continue;
        // This text lives for one round of the loop, so a callback that wants to keep the nick
        // must copy it.
        const std::u16string nick = ChatTextToUtf16(player->Nick);
        callback(this, 1, roomKind, index++, nick.c_str(), player->Flags[roomKind], param);
    }
    callback(this, 1, roomKind, -1, nullptr, 0, param);
}

// On false, flags is left unwritten, so the caller must check the result before reading it.
bool MatchPeer::GetPlayerFlags(const char16_t* nick, int roomKind, int* flags)
{
    MatchPlayer* player = InRoom(roomKind) && nick != nullptr ? FindPlayer(ChatTextToUtf8(nick)) : nullptr;
    if (player == nullptr || !player->InRoom[roomKind])
        return false;
    *flags = player->Flags[roomKind];
    return true;
}

bool MatchPeer::IsPlayerHost(const char16_t* nick, int roomKind)
{
    MatchPlayer* player = InRoom(roomKind) && nick != nullptr ? FindPlayer(ChatTextToUtf8(nick)) : nullptr;
    if (player == nullptr)
        return false;
    // The module knows its own role directly and need not wait for its published flags to come
    // back.
    if (ChatNameEqual(player->Nick, m_Nick))
        return m_Hosting;
    // Both are needed: the host letter is something a player says about itself, while operator
    // status comes from the chat modes. The staging room's flags decide, whichever joined room was
    // asked about.
    const int32_t both = kMatchFlagHost | kMatchFlagOperator;
    return player->InRoom[kMatchStagingRoom] && (player->Flags[kMatchStagingRoom] & both) == both;
}

void MatchPeer::MessageRoom(int roomKind, const char16_t* text, int type)
{
    const std::string message = MatchPlayerText(text);
    // The 16 bytes leave space for the rest of the chat line around the name and text. A message
    // that would not fit is dropped whole, not cut.
    if (message.empty() || !InRoom(roomKind) || m_Chat == nullptr ||
        message.size() + m_Rooms[roomKind].Name.size() + 16 > kMaxLine)
        return;
    m_Chat->SayToChannel(m_Rooms[roomKind].Name.c_str(), message.c_str(), type);
}

// Needs a connection but no shared room, unlike MessageRoom.
void MatchPeer::MessagePlayer(const char16_t* nick, const char16_t* text, int type)
{
    const std::string message = MatchPlayerText(text);
    const std::string target = MatchPlayerText(nick);
    if (message.empty() || target.empty() || !m_Connected || m_Chat == nullptr ||
        message.size() + target.size() + 16 > kMaxLine)
        return;
    m_Chat->SayToUser(target.c_str(), message.c_str(), type);
}

void MatchPeer::UTMRoom(int roomKind, const char16_t* command, const char16_t* parameters, bool authenticated)
{
    const std::string name = MatchPlayerText(command);
    const std::string rest = MatchPlayerText(parameters);
    if (!InRoom(roomKind) || m_Chat == nullptr || name.empty() || name.size() + rest.size() + 5 > kMaxLine)
        return;
    // Command and parameters travel as one text split by a space, which stays even when the
    // parameters are empty. The authenticated choice changes the message type, not the text.
    m_Chat->SayToChannel(m_Rooms[roomKind].Name.c_str(), (name + " " + rest).c_str(),
                         authenticated ? kChatMessageAtm : kChatMessageUtm);
}

void MatchPeer::UTMPlayer(const char16_t* nick, const char16_t* command, const char16_t* parameters, bool authenticated)
{
    const std::string target = MatchPlayerText(nick);
    const std::string name = MatchPlayerText(command);
    const std::string rest = MatchPlayerText(parameters);
    if (!m_Connected || m_Chat == nullptr || target.empty() || name.empty() || name.size() + rest.size() + 5 > kMaxLine)
        return;
    m_Chat->SayToUser(target.c_str(), (name + " " + rest).c_str(), authenticated ? kChatMessageAtm : kChatMessageUtm);
}

void MatchPeer::KickPlayer(int roomKind, const char16_t* nick, const char16_t* reason)
{
    if (!m_Connected || m_Chat == nullptr || roomKind < 0 || roomKind >= kMatchRoomKinds)
        return;
    // The colon marks the last IRC parameter, so the reason may contain spaces or be empty.
    m_Chat->SendFormat("KICK %s %s :%s", m_Rooms[roomKind].Name.c_str(), MatchPlayerText(nick).c_str(),
                       MatchPlayerText(reason).c_str());
}

// Stores all the given keys in one line or none of them. Null keys, values or nick are passed on
// as empty texts.
void MatchPeer::SetRoomKeys(int roomKind, const char16_t* nick, int count, const char16_t* const* keys,
                            const char16_t* const* values)
{
    if (!m_Connected || m_Chat == nullptr || (!IsJoiningRoom(roomKind) && !InRoom(roomKind)) || count < 1 ||
        keys == nullptr)
        return;
    std::vector<std::string> names, texts;
    // An estimate of the line: a room name of 10 bytes and a nick of 5 start it at 31, and a key
    // of 7 with a value of 2 adds 11, which makes 42.
    size_t length = 16 + m_Rooms[roomKind].Name.size() + MatchPlayerText(nick).size();
    for (int k = 0; k < count; ++k) {
        names.push_back(MatchPlayerText(keys[k]));
        texts.push_back(values != nullptr ? MatchPlayerText(values[k]) : "");
        length += names.back().size() + texts.back().size() + 2;
    }
    // The line must stay under the chat server's limit.
    if (length >= kMaxLine)
        return;
    // Pointers are taken once both string lists are complete; growing a list moves its strings and
    // would leave earlier pointers dangling.
    std::vector<const char*> keyPointers, valuePointers;
    for (int k = 0; k < count; ++k) {
        keyPointers.push_back(names[size_t(k)].c_str());
        valuePointers.push_back(texts[size_t(k)].c_str());
    }
    m_Chat->StoreChannelKeys(m_Rooms[roomKind].Name.c_str(), MatchPlayerText(nick).c_str(), count, keyPointers.data(),
                             valuePointers.data());
}

// Without a connection or the room it returns with no callback. Later failures are reported
// through the callback, with success 0.
void MatchPeer::GetRoomKeys(int roomKind, const char16_t* nick, int count, const char16_t* const* keys,
                            MatchRoomKeysCallback callback, void* param, bool blocking)
{
    if (!m_Connected || m_Chat == nullptr || (!IsJoiningRoom(roomKind) && !InRoom(roomKind)))
        return;
    const int32_t id = NextOperationId();
    const std::string target = MatchPlayerText(nick);
    // Failure is queued under the same id as a real answer, so the callback runs from the queue
    // either way and a blocking call waits on the same id.
    auto fail = [&] {
        if (callback != nullptr)
            m_Queue.Add(kPeerRoomKeys, id,
                        [callback, param, roomKind, who = std::u16string(nick ? nick : u"")](MatchPeer* self) {
                            callback(self, 0, roomKind, who.c_str(), 0, nullptr, nullptr, param);
                        });
    };
    if (count < 0 || (count > 0 && keys == nullptr)) {
        fail();
    } else {
        std::vector<std::string> names;
        for (int k = 0; k < count; ++k)
            names.push_back(MatchPlayerText(keys[k]));
        std::vector<const char*> pointers;
        for (const std::string& name : names)
            pointers.push_back(name.c_str());
        // The operation must exist before the query, which takes it as its context. A result of 0
        // means the query did not start, so the operation is removed and the failure queued in its
        // place.
        PeerOperation* operation = m_Operations.Add(this, kPeerOpRoomKeys, param, id);
        operation->RoomKeysCallback = callback;
        operation->RoomKind = roomKind;
        // A query for "*" brings one answer per player, so the operation has to outlive the first.
        operation->MoreAnswers = target == "*";
        if (m_Chat->QueryChannelKeys(m_Rooms[roomKind].Name.c_str(), target.c_str(), count, pointers.data(),
                                     &OnChatRoomKeysAnswer, operation, false) == 0) {
            m_Operations.Remove(operation);
            fail();
        }
    }
    if (blocking)
        WaitFor(id);
}

void MatchPeer::OnChatRoomKeysAnswer(ChatConnection*, int success, const char16_t*, const char16_t* nick, int count,
                                     const char16_t* const* keys, const char16_t* const* values, void* context)
{
    PeerOperation* operation = static_cast<PeerOperation*>(context);
    MatchPeer* peer = operation->Owner;
    if (!peer->m_Operations.Contains(operation))
        return;
    const int roomKind = operation->RoomKind;
    // An empty nick and a null one both mean the end of a list; folding them together lets the
    // tests below check for null alone.
    if (nick != nullptr && nick[0] == u'\0')
        nick = nullptr;
    if (success != 0 && nick != nullptr) {
        const std::string who = ChatTextToUtf8(nick);
        for (int k = 0; k < count; ++k) {
            const std::string value = values != nullptr && values[k] != nullptr ? ChatTextToUtf8(values[k]) : "";
            // Answers the caller asked for also refresh the player table and raise the usual key
            // events, queued ahead of the caller's own callback.
            if (keys != nullptr && keys[k] != nullptr)
                peer->TakeRoomKey(roomKind, who, ChatTextToUtf8(keys[k]), &value);
        }
    }
    if (operation->RoomKeysCallback != nullptr) {
        // The chat client's arrays are copied into the event, as it runs after this function has
        // returned.
        peer->m_Queue.Add(kPeerRoomKeys, operation->Id,
                          [callback = operation->RoomKeysCallback, param = operation->Param, roomKind, success,
                           hasNick = nick != nullptr, who = std::u16string(nick != nullptr ? nick : u""),
                           names = MatchCopyTexts(count, keys),
                           texts = MatchCopyTexts(count, values)](MatchPeer* self) {
                              const auto k = names.Pointers();
                              const auto v = texts.Pointers();
                              callback(self, success, roomKind, hasNick ? who.c_str() : nullptr, int(k.size()),
                                       k.data(), v.data(), param);
                          });
    }
    // With "*" and three players, three answers keep the operation and the fourth, without a nick,
    // removes it. A failure or a query for one nick ends it at the first answer.
    if (success == 0 || nick == nullptr || !operation->MoreAnswers)
        peer->m_Operations.Remove(operation);
}

void MatchPeer::GetGlobalKeys(const char16_t* nick, int count, const char16_t* const* keys,
                              MatchGlobalKeysCallback callback, void* param, bool blocking)
{
    if (!m_Connected || m_Chat == nullptr)
        return;
    const int32_t id = NextOperationId();
    std::string target = MatchPlayerText(nick);
    // No nick means the module's own keys.
    if (target.empty())
        target = m_Nick;
    auto fail = [&] {
        if (callback != nullptr)
            m_Queue.Add(kPeerGlobalKeys, id, [callback, param, who = ChatTextToUtf16(target)](MatchPeer* self) {
                callback(self, 0, who.c_str(), 0, nullptr, nullptr, param);
            });
    };
    // At least one key is required here, whereas GetRoomKeys accepts a count of 0.
    if (count < 1 || keys == nullptr) {
        fail();
    } else {
        std::vector<std::string> names;
        for (int k = 0; k < count; ++k)
            names.push_back(MatchPlayerText(keys[k]));
        std::vector<const char*> pointers;
        for (const std::string& name : names)
            pointers.push_back(name.c_str());
        PeerOperation* operation = m_Operations.Add(this, kPeerOpGlobalKeys, param, id);
        operation->GlobalKeysCallback = callback;
        // A target starting with '#' is a channel, so several users may answer and the operation
        // stays until the closing answer.
        operation->MoreAnswers = target[0] == '#';
        if (m_Chat->QueryGlobalKeys(target.c_str(), count, pointers.data(), &OnChatGlobalKeys, operation, false) == 0) {
            m_Operations.Remove(operation);
            fail();
        }
    }
    if (blocking)
        WaitFor(id);
}

// Works like OnChatRoomKeysAnswer, except that global keys go to the caller alone and leave the
// player table as it is.
void MatchPeer::OnChatGlobalKeys(ChatConnection*, int success, const char16_t* nick, int count,
                                 const char16_t* const* keys, const char16_t* const* values, void* context)
{
    PeerOperation* operation = static_cast<PeerOperation*>(context);
    MatchPeer* peer = operation->Owner;
    if (!peer->m_Operations.Contains(operation))
        return;
    if (nick != nullptr && nick[0] == u'\0')
        nick = nullptr;
    if (operation->GlobalKeysCallback != nullptr) {
        peer->m_Queue.Add(
            kPeerGlobalKeys, operation->Id,
            [callback = operation->GlobalKeysCallback, param = operation->Param, success, hasNick = nick != nullptr,
             who = std::u16string(nick != nullptr ? nick : u""), names = MatchCopyTexts(count, keys),
             texts = MatchCopyTexts(count, values)](MatchPeer* self) {
                const auto k = names.Pointers();
                const auto v = texts.Pointers();
                callback(self, success, hasNick ? who.c_str() : nullptr, int(k.size()), k.data(), v.data(), param);
            });
    }
    if (success == 0 || nick == nullptr || !operation->MoreAnswers)
        peer->m_Operations.Remove(operation);
}

// Tries the cheapest source first: the player's record, then the chat client's cached user name,
// then a query to the server. Even an answer known at once goes through the queue, so callers see
// one behaviour.
void MatchPeer::GetPlayerProfileID(const char16_t* nick, MatchProfileIdCallback callback, void* param, bool blocking)
{
    const int32_t id = NextOperationId();
    const std::string name = MatchPlayerText(nick);
    auto answer = [&](int success, int32_t profileId) {
        if (callback != nullptr)
            m_Queue.Add(kPeerProfileId, id,
                        [callback, param, success, profileId, who = ChatTextToUtf16(name)](MatchPeer* self) {
                            callback(self, success, who.c_str(), profileId, param);
                        });
    };
    MatchPlayer* player = name.empty() ? nullptr : FindPlayer(name);
    std::string userName, address;
    // A cached name that decodes fills in the record, so the check below succeeds now and later
    // calls need no lookup.
    if (player != nullptr && !player->AddressKnown && m_Chat != nullptr &&
        m_Chat->CachedUser(name.c_str(), &userName, &address))
        LearnAddress(player, userName);
    if (player != nullptr && player->AddressKnown) {
        answer(1, player->ProfileId);
    } else if (!m_Connected || m_Chat == nullptr || name.empty()) {
        answer(0, 0);
    } else {
        PeerOperation* operation = m_Operations.Add(this, kPeerOpProfileId, param, id);
        operation->ProfileIdCallback = callback;
        if (m_Chat->QueryUser(name.c_str(), &OnChatUserInfo, operation, false) == 0) {
            m_Operations.Remove(operation);
            answer(0, 0);
        }
    }
    if (blocking)
        WaitFor(id);
}

void MatchPeer::OnChatUserInfo(ChatConnection*, int success, const char16_t* nick, const char16_t* userName,
                               const char16_t*, void* context)
{
    PeerOperation* operation = static_cast<PeerOperation*>(context);
    MatchPeer* peer = operation->Owner;
    if (!peer->m_Operations.Contains(operation))
        return;
    uint32_t address = 0;
    int32_t profileId = 0;
    const std::string name = MatchPlayerText(userName);
    // An answer counts as a success only if the user name also decodes; a user whose name holds no
    // profile id is reported with 0 for success.
    const bool decoded = success != 0 && PeerReadUserName(name, &address, &profileId);
    if (decoded && nick != nullptr)
        if (MatchPlayer* player = peer->FindPlayer(ChatTextToUtf8(nick)))
            peer->LearnAddress(player, name);
    if (operation->ProfileIdCallback != nullptr) {
        peer->m_Queue.Add(kPeerProfileId, operation->Id,
                          [callback = operation->ProfileIdCallback, param = operation->Param, ok = decoded ? 1 : 0,
                           profileId, who = std::u16string(nick != nullptr ? nick : u"")](MatchPeer* self) {
                              callback(self, ok, who.c_str(), profileId, param);
                          });
    }
    // A user query has a single answer, so the operation ends here whatever the outcome.
    peer->m_Operations.Remove(operation);
}
