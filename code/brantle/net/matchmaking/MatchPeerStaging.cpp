// The staging room of a hosted game: creating it on a reporting socket, the game start and stop,
// and the answers the query reporter gets for the room's standard keys.
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/QRBuffer.h"
#include "code/brantle/net/matchmaking/QRKeyBuffer.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "engine/kernel/net/XIp4Address.h"

namespace {
// Key numbers that the peer can answer itself. Other keys go to the registered report callbacks.
enum MatchReportKey : int
{
    kMatchKeyHostName = 1,
    kMatchKeyNumPlayers = 8,
    kMatchKeyMaxPlayers = 10,
    kMatchKeyGameMode = 11,
    kMatchKeyPassword = 19,
    kMatchKeyGroupId = 20,
    kMatchKeyPlayer = 21,
    kMatchKeyPing = 24,
};

// Bits of the options given to StartGame. With 6 both kinds of key are still answered during play.
// With bit 1 set the reporter is shut down and the other bits are not even stored.
enum MatchReportOption : int32_t
{
    kMatchStopReportingAtStart = 1,
    kMatchKeepServerKeys = 2,
    kMatchKeepPlayerKeys = 4,
};

// The first free UDP port of the range (a count of 0 or a first port of 0: the system's choice).
ZefPtr<XUdpPacketPort> MatchStagingSocket(uint16_t first, uint16_t count)
{
    ZefPtr<XIp4Address> local = XIp4Address::Create();
    if (local == nullptr)
        return nullptr;
    // A first port of 0 makes a single attempt and leaves the choice to the system. With first
    // 6000 and count 3 the ports 6000, 6001 and 6002 are tried in turn, and null is returned when
    // none can be opened.
    const uint32_t tries = first == 0 ? 1u : count;
    for (uint32_t k = 0; k < tries; ++k) {
        ZefPtr<XUdpPacketPort> socket = XUdpPacketPort::Create();
        if (socket == nullptr)
            return nullptr;
        local->Set(0, uint16_t(first == 0 ? 0 : first + k));
        if (socket->Listen(local.Get()) == S_OK)
            return socket;
    }
    return nullptr;
}
} // namespace

// Opens the socket first, then enters the channel; the reporter starts later, in StartHosting,
// once the user list has arrived. A callback is required here: without one no socket is opened and
// no operation starts.
void MatchPeer::CreateStagingRoom(const char16_t* name, int32_t maxPlayers, const char16_t* password,
                                  MatchJoinRoomCallback callback, void* param, bool blocking)
{
    const int32_t id = NextOperationId();
    int result = kMatchJoinOk;
    if (!HasTitle())
        result = kMatchJoinNoTitle;
    else if (!m_Connected)
        result = kMatchJoinNotConnected;
    else if (m_Rooms[kMatchStagingRoom].Joining || m_Rooms[kMatchStagingRoom].In)
        result = kMatchJoinAlreadyIn;
    ZefPtr<XUdpPacketPort> socket;
    if (result == kMatchJoinOk) {
        // Shuts down a reporter left from an earlier game before a socket is sought in the port
        // range.
        ClearStaging();
        if (callback == nullptr ||
            (socket = MatchStagingSocket(m_Settings.FirstStagingPort, m_Settings.StagingPortCount)) == nullptr)
            result = kMatchJoinFailed;
    }
    if (result != kMatchJoinOk) {
        QueueJoin(callback, param, id, 0, result, kMatchStagingRoom);
        if (blocking)
            WaitFor(id);
        return;
    }
    // Negative limits become 0, which is treated as no limit: the channel gets none and the
    // reporter does not list the key.
    m_MaxPlayers = maxPlayers < 0 ? 0 : maxPlayers;
    // The port actually bound is part of the channel name, which is why the socket must exist
    // before the name is built.
    const uint16_t port = socket->GetLocalPort();
    const std::string channel = StagingRoomName(m_Title, m_PublicAddress, m_PrivateAddress, port);
    PeerOperation* operation = m_Operations.Add(this, kPeerOpCreateStaging, param, id);
    operation->JoinCallback = callback;
    operation->Name = ChatTextBounded(name != nullptr ? ChatTextToUtf8(name).c_str() : "", kDisplayNameSize);
    operation->Password = password != nullptr ? ChatTextBounded(ChatTextToUtf8(password).c_str(), 32) : "";
    operation->Socket = socket;
    operation->Port = port;
    operation->OwnsSocket = true;
    // Read now because EnterRoom removes the operation if the request fails at once.
    const bool hasPassword = !operation->Password.empty();
    EnterRoom(kMatchStagingRoom, channel, nullptr, operation);
    // After an immediate failure Joining is false again, so the password flag is not left set for
    // a room that does not exist.
    if (hasPassword && m_Rooms[kMatchStagingRoom].Joining)
        m_Password = true;
    if (blocking)
        WaitFor(id);
}

// Called from OnChatRoomUsers for a created room. On failure m_Hosting is taken back and the
// socket stays with the operation; on success the reporter takes it over and OwnsSocket is cleared
// to match.
bool MatchPeer::StartHosting(PeerOperation* operation)
{
    m_Hosting = true;
    // Only one reporter is held at a time, so a previous one is ended before m_Reporter is
    // replaced.
    StopReporting();
    QueryReporterCallbacks callbacks;
    callbacks.ServerKey = &OnReportServerKey;
    callbacks.PlayerKey = &OnReportPlayerKey;
    callbacks.TeamKey = &OnReportTeamKey;
    callbacks.KeyList = &OnReportKeyList;
    callbacks.Count = &OnReportCount;
    callbacks.AddError = &OnReportAddError;
    QueryReporter* reporter = nullptr;
    const int result =
        QueryReporter::InitWithSocket(&reporter, operation->Socket, operation->Port, m_Title.c_str(),
                                      m_ReportKey.c_str(), true, m_NatNegotiation, callbacks, this, true);
    if (result != kQueryReporterOk || reporter == nullptr) {
        m_Hosting = false;
        return false;
    }
    // The reporter owns the socket now.
    operation->Socket = nullptr;
    operation->OwnsSocket = false;
    m_Reporter = reporter;
    // Kept as a separate copy because leaving the group room sets m_GroupId to 0 while the
    // reporter still has to name the group.
    m_ReportedGroupId = m_GroupId;
    m_ReportOptions = 0;
    reporter->SetNatNegCallback(&OnReportNatNeg);
    reporter->SetPublicAddressCallback(&OnReportPublicAddress);
    return true;
}

// The member is cleared before Shutdown, so a nested call finds no reporter and returns instead of
// shutting it down twice.
void MatchPeer::StopReporting()
{
    if (m_Reporter == nullptr)
        return;
    QueryReporter* reporter = m_Reporter;
    m_Reporter = nullptr;
    QueryReporter::Shutdown(reporter);
}

// Works only for a host inside the staging room. The start is announced twice, as a GML room
// message with the given text and as a plain channel line holding the public address followed by
// "/OLD".
void MatchPeer::StartGame(const char16_t* message, int32_t options)
{
    if (!HasTitle() || !m_Connected || !m_Rooms[kMatchStagingRoom].In || !m_Hosting || m_Chat == nullptr)
        return;
    const std::u16string text = message != nullptr ? std::u16string(message) : std::u16string();
    UTMRoom(kMatchStagingRoom, u"GML", text.c_str(), false);
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    if (address != nullptr) {
        address->Set(m_PublicAddress, 0);
        const std::string old = std::string("@@@GML ") + address->GetString(XIp4Address::kAddress) + "/OLD";
        m_Chat->SayToChannel(m_Rooms[kMatchStagingRoom].Name.c_str(), old.c_str(), kChatMessagePlain);
    }
    // Set before the flags are published and the reporter notified, since the answers to later
    // queries depend on it.
    m_Playing = true;
    PublishFlags();
    if (m_Reporter != nullptr) {
        if ((options & kMatchStopReportingAtStart) != 0) {
            StopReporting();
        } else {
            m_ReportOptions = options;
            m_Reporter->StateChanged();
        }
    }
}

// If the host is still in the staging room the reporter goes on and announces the change. If the
// room was left during play, this ends the reporter that LeaveRoomState kept.
void MatchPeer::StopGame()
{
    m_Playing = false;
    PublishFlags();
    if (m_Reporter == nullptr)
        return;
    if (m_Rooms[kMatchStagingRoom].In)
        m_Reporter->StateChanged();
    else
        StopReporting();
}

void MatchPeer::StateChanged()
{
    if (m_Reporter != nullptr)
        m_Reporter->StateChanged();
}

// Before the start the peer answers for the room itself. During play it does so only if the
// matching option was given: with options 2 server keys are still answered here, while player keys
// go to the callback.
bool MatchPeer::AnswersServerKeys() const
{
    return m_Rooms[kMatchStagingRoom].In && (!m_Playing || (m_ReportOptions & kMatchKeepServerKeys) != 0);
}

bool MatchPeer::AnswersPlayerKeys() const
{
    return m_Rooms[kMatchStagingRoom].In && (!m_Playing || (m_ReportOptions & kMatchKeepPlayerKeys) != 0);
}

// The group id is answered first, whatever the room or game state. Room keys follow if
// AnswersServerKeys allows it, and the rest goes to the callback. Without a callback an empty
// value is added, so the key is not left without one.
void MatchPeer::OnReportServerKey(int key, QRBuffer* out, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (key == kMatchKeyGroupId) {
        out->AddInt(peer->m_ReportedGroupId);
        return;
    }
    if (peer->AnswersServerKeys()) {
        switch (key) {
        case kMatchKeyHostName:
            out->Add(peer->m_Rooms[kMatchStagingRoom].DisplayName.c_str());
            return;
        case kMatchKeyNumPlayers:
            out->AddInt(int32_t(peer->m_RoomCounts[kMatchStagingRoom]));
            return;
        case kMatchKeyMaxPlayers:
            if (peer->m_MaxPlayers != 0) {
                out->AddInt(peer->m_MaxPlayers);
                return;
            }
            break;
        // Once play has begun the mode is no longer "openstaging", so the key passes on to the
        // callback.
        case kMatchKeyGameMode:
            if (!peer->m_Playing) {
                out->Add("openstaging");
                return;
            }
            break;
        case kMatchKeyPassword:
            out->AddInt(peer->m_Password ? 1 : 0);
            return;
        default:
            break;
        }
    }
    if (peer->m_Callbacks.ReportServerKey != nullptr)
        peer->m_Callbacks.ReportServerKey(peer, key, out, peer->m_Callbacks.Param);
    else
        out->Add("");
}

// The index counts only players in the staging room, in the order of All(). With A outside the
// room and B and C inside, index 1 skips A, counts B as 0 and returns C.
MatchPlayer* MatchPeer::StagingPlayerAt(int index)
{
    if (m_Players == nullptr || index < 0)
        return nullptr;
    int at = 0;
    for (MatchPlayer* player : m_Players->All())
        if (player->InRoom[kMatchStagingRoom] && at++ == index)
            return player;
    return nullptr;
}

// An index past the last player gives an empty value. Keys other than nick and ping go to the
// callback.
void MatchPeer::OnReportPlayerKey(int key, int index, QRBuffer* out, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (peer->AnswersPlayerKeys() && (key == kMatchKeyPlayer || key == kMatchKeyPing)) {
        MatchPlayer* player = peer->StagingPlayerAt(index);
        if (player == nullptr)
            out->Add("");
        else if (key == kMatchKeyPlayer)
            out->Add(player->Nick.c_str());
        else
            out->AddInt(player->Ping.AveragePing);
        return;
    }
    if (peer->m_Callbacks.ReportPlayerKey != nullptr)
        peer->m_Callbacks.ReportPlayerKey(peer, key, index, out, peer->m_Callbacks.Param);
    else
        out->Add("");
}

void MatchPeer::OnReportTeamKey(int key, int index, QRBuffer* out, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (peer->m_Callbacks.ReportTeamKey != nullptr)
        peer->m_Callbacks.ReportTeamKey(peer, key, index, out, peer->m_Callbacks.Param);
    else
        out->Add("");
}

// Kind 0 lists server keys and kind 1 player keys; other kinds are left wholly to the callback.
// Password, group and maximum appear only when they are set. The callback runs last and can add
// its own keys.
void MatchPeer::OnReportKeyList(int kind, QRKeyBuffer* keys, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (kind == 0) {
        keys->Add(kMatchKeyHostName);
        keys->Add(kMatchKeyGameMode);
        if (peer->m_Password)
            keys->Add(kMatchKeyPassword);
        if (peer->m_ReportedGroupId != 0)
            keys->Add(kMatchKeyGroupId);
        keys->Add(kMatchKeyNumPlayers);
        if (peer->m_MaxPlayers != 0)
            keys->Add(kMatchKeyMaxPlayers);
    } else if (kind == 1) {
        keys->Add(kMatchKeyPlayer);
        keys->Add(kMatchKeyPing);
    }
    if (peer->m_Callbacks.ReportKeyList != nullptr)
        peer->m_Callbacks.ReportKeyList(peer, kind, keys, peer->m_Callbacks.Param);
}

// The player count comes from the staging room under the same condition as the player keys, so the
// indexes asked for fit StagingPlayerAt.
int MatchPeer::OnReportCount(int kind, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (kind == 1 && peer->AnswersPlayerKeys())
        return int(peer->m_RoomCounts[kMatchStagingRoom]);
    return peer->m_Callbacks.ReportCount != nullptr ? peer->m_Callbacks.ReportCount(peer, kind, peer->m_Callbacks.Param)
                                                    : 0;
}

// A null message reaches the callback as an empty string.
void MatchPeer::OnReportAddError(int code, const char16_t* message, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (peer->m_Callbacks.ReportAddError != nullptr)
        peer->m_Callbacks.ReportAddError(peer, code, message != nullptr ? message : u"", peer->m_Callbacks.Param);
}

void MatchPeer::OnReportNatNeg(uint32_t cookie, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (peer->m_Callbacks.ReportNatNeg != nullptr)
        peer->m_Callbacks.ReportNatNeg(peer, cookie, peer->m_Callbacks.Param);
}

void MatchPeer::OnReportPublicAddress(uint32_t address, uint16_t port, void* context)
{
    MatchPeer* peer = static_cast<MatchPeer*>(context);
    if (peer->m_Callbacks.ReportPublicAddress != nullptr)
        peer->m_Callbacks.ReportPublicAddress(peer, address, port, peer->m_Callbacks.Param);
}
