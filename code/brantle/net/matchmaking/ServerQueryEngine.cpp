/*
 * Sends UDP queries to game servers and turns the replies into key values and a ping on each
 * ServerRecord. Init opens the socket, and Query either sends at once or queues the record in
 * m_Waiting when m_MaxInFlight requests are already out. Think must be called repeatedly: it reads
 * replies, expires old requests and then refills free slots from the queue. The record's own state
 * flags carry the kind of query from Query to Send and ReadAnswer. The queues hold plain pointers,
 * so a record must be taken out with Remove before it is destroyed.
 */
#include "code/brantle/net/matchmaking/ServerQueryEngine.h"

#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>
#include <cstring>
#include <string>

int64_t (*ServerQueryEngine::sClock)() = &ZefGetTimeMs;

// Closing comes first, so even a refused Init drops the previous socket and pending queries. Keys
// added by AddKey survive, as neither Close nor Clear touches them.
bool ServerQueryEngine::Init(int maxInFlight, int protocol, ServerQueryHandler handler, void* context)
{
    Close();
    if (AvailabilityProbe::Status() != kAvailabilityAvailable)
        return false;
    m_MaxInFlight = maxInFlight > 0 ? maxInFlight : 1;
    m_Protocol = protocol == kTextQueries ? kTextQueries : kBinaryQueries;
    m_Handler = handler;
    m_Context = context;
    m_Socket = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    if (m_Socket == nullptr || any == nullptr)
        return false;
    // Address 0 and port 0 bind to every local interface on a port the system picks.
    any->Set(0, 0);
    if (m_Socket->Listen(any.Get()) != S_OK) {
        m_Socket = nullptr;
        return false;
    }
    return true;
}

void ServerQueryEngine::AddKey(uint8_t keyId)
{
    // Keys beyond the limit are dropped silently. Their order matters, because a basic binary
    // reply carries values without names.
    if (m_Keys.size() < kMaxKeys)
        m_Keys.push_back(keyId);
}

void ServerQueryEngine::Report(int kind, ServerRecord* server)
{
    if (m_Handler != nullptr)
        m_Handler(this, kind, server, m_Context);
}

void ServerQueryEngine::Destination(const ServerRecord* server, uint32_t* address, uint16_t* port) const
{
    // A server with our own public address sits behind the same router, so its private address is
    // used. Think calls this again to match senders, so both sides must agree on the choice.
    if (m_OwnAddress != 0 && server->GetPublicAddress() == m_OwnAddress && server->HasPrivateAddress()) {
        *address = server->GetPrivateAddress();
        *port = server->GetPrivatePort();
    } else {
        *address = server->GetPublicAddress();
        *port = server->GetPublicPort();
    }
}

void ServerQueryEngine::Query(ServerRecord* server, bool urgent, int type)
{
    if (server == nullptr)
        return;
    // Taking out any earlier entry keeps a record in at most one queue, once; asking again
    // restarts its query.
    Remove(server);
    // kInQuery marks a full query and kAwaitingQuery a basic one, even while the record is still
    // waiting for a slot.
    const uint8_t bits = type == kFull ? ServerRecord::kInQuery : ServerRecord::kAwaitingQuery;
    server->SetStateFlags(
        uint8_t((server->GetStateFlags() & ~(ServerRecord::kAwaitingQuery | ServerRecord::kInQuery)) | bits));
    if (int(m_InFlight.size()) < m_MaxInFlight && Send(server))
        return;
    if (urgent)
        m_Waiting.push_front(server);
    else
        m_Waiting.push_back(server);
}

bool ServerQueryEngine::Send(ServerRecord* server)
{
    if (m_Socket == nullptr)
        return false;
    const bool full = (server->GetStateFlags() & ServerRecord::kInQuery) != 0;
    const int64_t now = sClock();
    // The low 32 bits of the send time serve as the request id, which the binary reply must echo.
    const uint32_t requestId = uint32_t(uint64_t(now));
    std::vector<uint8_t> datagram;
    if (m_Protocol == kBinaryQueries) {
        datagram = {0xFE, 0xFD, 0x00};
        // High byte first: id 0x01020304 goes out as 01 02 03 04, the order ReadAnswer rebuilds.
        for (int shift = 24; shift >= 0; shift -= 8)
            datagram.push_back(uint8_t(requestId >> shift));
        if (full) {
            datagram.insert(datagram.end(), {0xFF, 0xFF, 0xFF});
        } else {
            datagram.push_back(uint8_t(m_Keys.size()));
            datagram.insert(datagram.end(), m_Keys.begin(), m_Keys.end());
            datagram.insert(datagram.end(), {0x00, 0x00});
        }
    } else {
        const char* text = full ? "\\status\\" : "\\basic\\\\info\\";
        datagram.assign(text, text + std::strlen(text));
    }
    uint32_t address = 0;
    uint16_t port = 0;
    Destination(server, &address, &port);
    ZefPtr<XIp4Address> to = XIp4Address::Create();
    if (to == nullptr)
        return false;
    to->Set(address, port);
    (void)m_Socket->Send(datagram.data(), uint32_t(datagram.size()), to.Get());
    // The entry is added whatever the socket's send returned, so a datagram that never left ends
    // as a time-out. Appending also keeps m_InFlight ordered by send time.
    m_InFlight.push_back(InFlight{server, now, requestId});
    return true;
}

void ServerQueryEngine::Remove(ServerRecord* server)
{
    m_InFlight.erase(std::remove_if(m_InFlight.begin(), m_InFlight.end(),
                                    [server](const InFlight& q) { return q.Server == server; }),
                     m_InFlight.end());
    m_Waiting.erase(std::remove(m_Waiting.begin(), m_Waiting.end(), server), m_Waiting.end());
}

// Returns true only when the reply completes the query; false leaves the request in flight. Works
// from its arguments alone, without the engine's queues.
bool ServerQueryEngine::ReadAnswer(ServerRecord* server, int protocol, const std::vector<uint8_t>& keys,
                                   uint32_t requestId, const uint8_t* data, size_t length)
{
    if (server == nullptr || (data == nullptr && length != 0))
        return false;
    const bool full = (server->GetStateFlags() & ServerRecord::kInQuery) != 0;
    if (protocol == kBinaryQueries) {
        if (length < 5 || data[0] != 0)
            return false;
        const uint32_t echoed = uint32_t(data[1]) << 24 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 8 | data[4];
        if (echoed != requestId)
            return false;
        data += 5;
        length -= 5;
        if (full) {
            server->ParseFullKeysReply(data, length);
            server->SetStateFlags(
                uint8_t(server->GetStateFlags() | ServerRecord::kBasicKeys | ServerRecord::kFullKeys));
            return true;
        }
        size_t at = 0;
        for (uint8_t id : keys) {
            // Values are zero-terminated and in key order. With two keys and the bytes "ab", 0,
            // "cd", the first key gets "ab" and the second is skipped for want of a terminator,
            // yet the reply still counts as complete.
            const void* zero = at < length ? std::memchr(data + at, 0, length - at) : nullptr;
            if (zero == nullptr)
                break;
            const size_t stop = size_t(static_cast<const uint8_t*>(zero) - data);
            const std::string value(reinterpret_cast<const char*>(data + at), stop - at);
            server->AddKeyValue(QRKeyName(id), value.c_str());
            at = stop + 1;
        }
        server->SetStateFlags(uint8_t(server->GetStateFlags() | ServerRecord::kBasicKeys));
        return true;
    }
    const std::string text(reinterpret_cast<const char*>(data), length);
    server->ParseKeyValueText(text.c_str());
    // A text reply may span several datagrams. Each one's values are stored as it arrives, but
    // only the one holding the final marker ends the query.
    if (text.find("\\final\\") == std::string::npos)
        return false;
    server->SetStateFlags(
        uint8_t(server->GetStateFlags() | (full ? ServerRecord::kFullKeys : ServerRecord::kBasicKeys)));
    return true;
}

void ServerQueryEngine::Think()
{
    if (m_InFlight.empty() || m_Socket == nullptr)
        return;
    // Every waiting datagram, each matched to its query by where it came from.
    for (;;) {
        uint32_t length = 0;
        XIp4Address* sender = nullptr;
        if (m_Socket->GetPacketLength(&length) != S_OK || m_Socket->GetPacketSender(&sender) != S_OK ||
            sender == nullptr)
            break;
        const uint32_t address = sender->GetAddress();
        const uint16_t port = sender->GetPort();
        uint8_t datagram[kMaxDatagram];
        uint32_t read = 0;
        (void)m_Socket->ReadPacket(datagram, sizeof(datagram), &read);
        // The first entry with this address and port wins. A datagram from anyone else has already
        // been read, so it is simply dropped.
        auto it = std::find_if(m_InFlight.begin(), m_InFlight.end(), [&](const InFlight& q) {
            uint32_t a = 0;
            uint16_t p = 0;
            Destination(q.Server, &a, &p);
            return a == address && p == port;
        });
        if (it == m_InFlight.end())
            continue;
        ServerRecord* server = it->Server;
        const int64_t sentAt = it->SentAt;
        if (!ReadAnswer(server, m_Protocol, m_Keys, it->RequestId, datagram, std::min<size_t>(read, sizeof(datagram))))
            continue;
        server->SetStateFlags(
            uint8_t(server->GetStateFlags() & ~(ServerRecord::kAwaitingQuery | ServerRecord::kInQuery)));
        server->SetPing(int32_t(sClock() - sentAt));
        // The entry goes before the handler runs, so the handler may query the same record again.
        m_InFlight.erase(std::find_if(m_InFlight.begin(), m_InFlight.end(),
                                      [server](const InFlight& q) { return q.Server == server; }));
        Report(kQueryAnswered, server);
        if (m_Socket == nullptr)
            return; // the handler closed the engine
    }
    const int64_t now = sClock();
    // The oldest request is in front, so the loop stops at the first one still within its time. A
    // query reissued by the handler is appended with a fresh send time and does not expire in this
    // pass.
    while (!m_InFlight.empty() && now - m_InFlight.front().SentAt > kTimeOutMs) {
        ServerRecord* server = m_InFlight.front().Server;
        m_InFlight.erase(m_InFlight.begin());
        server->SetConnectionFlags(uint8_t(server->GetConnectionFlags() | kTimedOutFlag));
        server->SetStateFlags(
            uint8_t(server->GetStateFlags() & ~(ServerRecord::kAwaitingQuery | ServerRecord::kInQuery)));
        Report(kQueryTimedOut, server);
    }
    while (!m_Waiting.empty() && int(m_InFlight.size()) < m_MaxInFlight) {
        ServerRecord* server = m_Waiting.front();
        m_Waiting.pop_front();
        if (!Send(server))
            break;
    }
    // Since Think returns early when nothing is in flight, this is reported on the pass that
    // empties the list and not on idle calls after it.
    if (m_InFlight.empty())
        Report(kQueryNoneInFlight, nullptr);
}

// Forgets the queries without calling the handler or resetting the records' state flags.
void ServerQueryEngine::Clear()
{
    m_InFlight.clear();
    m_Waiting.clear();
}

void ServerQueryEngine::Close()
{
    m_Socket = nullptr;
    Clear();
}
