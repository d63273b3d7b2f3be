// Pings between the players of the peer module's rooms: whom the pinger measures and when, the
// averages the lobby is told, and the cross pings shared with a room and read from it.
#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/MatchPeer.h"
#include "code/brantle/net/matchmaking/PeerAddressCode.h"
#include "code/brantle/net/matchmaking/Pinger.h"

// Stops any running pinger first, so calling this twice does not start it twice. Nothing starts
// when no room kind asks for pings, and when Init fails m_Pinging stays false, which makes
// PingStep return at once.
void MatchPeer::StartPinging()
{
    StopPinging();
    if (!m_PingRooms[0] && !m_PingRooms[1] && !m_PingRooms[2])
        return;
    if (!Pinger::Init(nullptr, m_Settings.PingPort, &OnPingResult, this, nullptr, nullptr))
        return;
    m_Pinging = true;
    m_PingStepped = false;
    m_LastPingStep = 0;
    m_LastCrossReport = 0;
}

void MatchPeer::StopPinging()
{
    if (!m_Pinging)
        return;
    Pinger::Shutdown();
    m_Pinging = false;
}

void MatchPeer::PingStep()
{
    if (!m_Pinging || m_Playing || m_Players == nullptr)
        return;
    const int64_t now = Now();
    const int64_t step = now / PeerPing::kStepMs;
    // The allowance is one ping per elapsed step: a first call gets 1, a second call in the same
    // step gets 0, and a call three steps later gets 3 unless kMaxPerStep is lower. The lower
    // bound of 0 matters if the clock goes back, since a negative count would become a huge one in
    // the uint32_t cast below.
    int64_t allowed = m_PingStepped ? step - m_LastPingStep : 1;
    m_PingStepped = true;
    m_LastPingStep = step;
    allowed = std::max<int64_t>(0, std::min<int64_t>(allowed, PeerPing::kMaxPerStep));

    std::vector<MatchPlayer*> players = m_Players->All();
    std::vector<PeerPingCandidate> candidates;
    candidates.reserve(players.size());
    for (MatchPlayer* player : players) {
        // The candidates keep the order of players, so an entry's offset is also the index of its
        // player; skipping a player here would break the lookups below. State points into the
        // player's own record, not at a copy.
        PeerPingCandidate candidate;
        candidate.State = &player->Ping;
        candidate.Nick = player->Nick;
        candidate.HasAddress = player->AddressKnown;
        candidate.IsSelf = player->Local;
        for (int room = 0; room < kMatchRoomKinds; ++room)
            if (m_Rooms[room].In && player->InRoom[room] &&
                (player->Flags[room] & (kMatchFlagPlaying | kMatchFlagAway)) != 0)
                candidate.Busy = true;
        candidate.InStaging = player->InRoom[kMatchStagingRoom];
        candidate.StagingOperatorOrVoice =
            (player->Flags[kMatchStagingRoom] & (kMatchFlagOperator | kMatchFlagVoice)) != 0;
        candidates.push_back(candidate);
    }
    for (const PeerPingCandidate* chosen : PeerPing::Choose(candidates, now, uint32_t(allowed))) {
        MatchPlayer* player = players[size_t(chosen - candidates.data())];
        PeerPing::MarkSent(&player->Ping, now);
        // The outcome of the ping is read from the number of pending exchanges, so the count has
        // to be taken before the call.
        const size_t before = Pinger::PendingExchangeCount();
        Pinger::Ping(player->Address, m_Settings.PingPort, &OnPingResult, this, false, uint32_t(PeerPing::kTimeoutMs));
        // A ping that could not go out never ends by itself: it counts as a time-out at once.
        if (Pinger::PendingExchangeCount() == before)
            (void)PeerPing::TakeResult(&player->Ping, -1, now);
    }

    // The report time moves only when a candidate was found; with none to report, the choice is
    // tried again on the next call.
    if (now - m_LastCrossReport > PeerPing::kReportEveryMs) {
        if (const PeerPingCandidate* chosen = PeerPing::ChooseReport(candidates, now)) {
            MatchPlayer* player = players[size_t(chosen - candidates.data())];
            // With an average of 85 the text is "PNG X", the address code, then "X 85".
            // HandleCrossPing relies on this layout: it wants the 'X' first and a code of fixed
            // length right behind it.
            const std::string text = "PNG X" +
                                     PeerEncodeAddress(PeerAddressNumber(player->Address), kPeerAlphabetPlayer) + "X " +
                                     std::to_string(player->Ping.AveragePing);
            for (int room = 0; room < kMatchRoomKinds; ++room) {
                if ((m_Rooms[room].Joining || m_Rooms[room].In) && m_RoomCounts[room] <= PeerPing::kMaxReportRoom &&
                    m_CrossPingRooms[room] && player->InRoom[room] && m_Chat != nullptr)
                    m_Chat->SayToChannel(m_Rooms[room].Name.c_str(), text.c_str(), kChatMessageUtm);
            }
            PeerPing::MarkReported(&player->Ping, now);
            m_LastCrossReport = now;
        }
    }
    Pinger::Think();
}

void MatchPeer::OnPingResult(uint32_t address, uint16_t, int roundTripMs, const uint8_t*, int, void* context)
{
    static_cast<MatchPeer*>(context)->TakePingResult(address, roundTripMs);
}

void MatchPeer::TakePingResult(uint32_t address, int roundTripMs)
{
    if (m_Players == nullptr)
        return;
    for (MatchPlayer* player : m_Players->All()) {
        if (!player->AddressKnown || player->Address != address)
            continue;
        // Several players can share an address. A time-out passes over one with no ping under way
        // and may reach the next; the first record not passed over ends the search.
        if (!player->Ping.Pinging && roundTripMs < 0)
            continue;
        if (PeerPing::TakeResult(&player->Ping, roundTripMs, Now())) {
            // The event holds copies of the nick and the average, because the player's record may
            // be gone when it runs.
            QueueEvent(kPeerPing,
                       [nick = ChatTextToUtf16(player->Nick), ping = player->Ping.AveragePing](MatchPeer* self) {
                           if (self->m_Callbacks.Ping != nullptr)
                               self->m_Callbacks.Ping(self, nick.c_str(), ping, self->m_Callbacks.Param);
                       });
        }
        return;
    }
}

// A report with a room kind needs cross pings on in that room and its sender present there. A
// negative roomKind names no room, so the report counts only if sender and subject share a joined
// room with cross pings on.
void MatchPeer::HandleCrossPing(int roomKind, const std::string& nick, const std::string& parameters)
{
    MatchPlayer* sender = FindPlayer(nick);
    if (sender == nullptr || parameters.size() < 1 + kPeerAddressCodeLength || parameters[0] != 'X')
        return;
    if (roomKind >= 0 && (!m_CrossPingRooms[roomKind] || !sender->InRoom[roomKind]))
        return;
    uint32_t number = 0;
    if (!PeerDecodeAddress(std::string_view(parameters).substr(1, kPeerAddressCodeLength), kPeerAlphabetPlayer,
                           &number))
        return;
    const uint32_t address = PeerAddressFromNumber(number);
    MatchPlayer* subject = nullptr;
    for (MatchPlayer* player : m_Players->All())
        if (player->AddressKnown && player->Address == address) {
            subject = player;
            break;
        }
    if (subject == nullptr || subject == sender)
        return;
    if (roomKind < 0) {
        bool shared = false;
        for (int room = 0; room < kMatchRoomKinds; ++room)
            shared =
                shared || (m_CrossPingRooms[room] && m_Rooms[room].In && sender->InRoom[room] && subject->InRoom[room]);
        if (!shared)
            return;
    }
    int32_t value = 0;
    if (!PeerPing::ReadReportValue(parameters, &value))
        return;
    QueueEvent(kPeerCrossPing,
               [a = ChatTextToUtf16(sender->Nick), b = ChatTextToUtf16(subject->Nick), value](MatchPeer* self) {
                   if (self->m_Callbacks.CrossPing != nullptr)
                       self->m_Callbacks.CrossPing(self, a.c_str(), b.c_str(), value, self->m_Callbacks.Param);
               });
}
