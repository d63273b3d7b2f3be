/*
 * Announces a hosted game to the master server over UDP and writes the key and value lists of
 * heartbeats and query replies. Init binds a port and hands it to InitWithSocket, which makes the
 * instance key and, for a public game, resolves the master server. The owner then calls Think
 * regularly; it sends what the clock says is due and passes waiting datagrams to HandleDatagram.
 * Values are fetched through the owner's callbacks while a packet is written, so the callbacks and
 * their context must outlive the last Think. Local addresses and registered key names are shared
 * by all reporters.
 */
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "code/brantle/net/matchmaking/MatchServiceSettings.h"

#include "code/brantle/net/matchmaking/ChatText.h"
#include "code/brantle/net/matchmaking/QRChallengeResponse.h"
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
constexpr uint32_t kQRMaxLocalAddresses = 5;

// The host's addresses, taken once for the program's life.
std::vector<uint32_t>& QRLocalAddresses()
{
    static std::vector<uint32_t> addresses;
    return addresses;
}

// Fills the shared list once; a later Init finds it filled and ignores a changed override. When
// the lookup fails the list stays empty, heartbeats carry no localip entry, and the next Init
// tries again.
void QRFillLocalAddresses(const QueryReporterSettings& settings)
{
    std::vector<uint32_t>& addresses = QRLocalAddresses();
    if (!addresses.empty())
        return;
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    const char* host = settings.LocalAddressOverride.empty() ? ZefGetHostName() : settings.LocalAddressOverride.c_str();
    if (address != nullptr && host != nullptr && address->SetString(host) == S_OK)
        addresses.push_back(address->GetAddress());
    if (addresses.size() > kQRMaxLocalAddresses)
        addresses.resize(kQRMaxLocalAddresses);
}

// Highest byte first whatever the machine's own order: 0x01020304 is written as 1, 2, 3, 4.
void QRWriteBigEndian(uint8_t* out, uint32_t value)
{
    out[0] = uint8_t(value >> 24);
    out[1] = uint8_t(value >> 16);
    out[2] = uint8_t(value >> 8);
    out[3] = uint8_t(value);
}

// Two bytes, highest first: 300 becomes 1, 44. KeyCount keeps the number within 0 to 65535, so the
// casts lose nothing.
void QRAddCount(QRBuffer* out, int count)
{
    const uint8_t bytes[2] = {uint8_t(count >> 8), uint8_t(count)};
    out->AddBytes(bytes, 2);
}

} // namespace

void QueryReporterDefaultSettings(QueryReporterSettings* settings)
{
    *settings = QueryReporterSettings{};
    settings->Clock = &ZefGetTimeMs;
    MatchServiceHost("ReportDomain", &settings->MasterDomain);
    MatchServiceHost("ReportHost", &settings->MasterHostOverride);
    MatchServicePort("ReportPort", &settings->MasterPort);
}

QueryReporterSettings& QueryReporterSharedSettings()
{
    // Built on the first call, so changes made before Init take effect there. A reporter copies
    // the clock and the datagram limit and does not see later changes to them.
    static QueryReporterSettings settings = [] {
        QueryReporterSettings defaults;
        QueryReporterDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

int QueryReporter::Init(QueryReporter** out, const char* ip, uint16_t basePort, const char* gameName,
                        const char* secretKey, bool isPublic, bool natNegotiation,
                        const QueryReporterCallbacks& callbacks, void* context)
{
    *out = nullptr;
    // The port binds every local address; a given address only names the host's own.
    (void)ip;
    ZefPtr<XUdpPacketPort> socket = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    if (socket == nullptr || any == nullptr)
        return kQueryReporterNoSocket;
    const uint32_t tries = basePort == 0 ? 1 : 100;
    bool bound = false;
    // The sum is made in 32 bits so it cannot wrap round to a low port: from base 65500 the loop
    // tries at most 36 ports, 65500 to 65535.
    for (uint32_t i = 0; i < tries && !bound && uint32_t(basePort) + i <= 65535; ++i) {
        any->Set(0, uint16_t(basePort + i));
        bound = socket->Listen(any.Get()) == S_OK;
    }
    if (!bound)
        return kQueryReporterNoPort;
    // Read back from the socket, since with base port 0 the number is known only after binding.
    const uint16_t port = socket->GetLocalPort();
    return InitWithSocket(out, socket, port, gameName, secretKey, isPublic, natNegotiation, callbacks, context, true);
}

int QueryReporter::InitWithSocket(QueryReporter** out, ZefPtr<XUdpPacketPort> socket, uint16_t queryPort,
                                  const char* gameName, const char* secretKey, bool isPublic, bool natNegotiation,
                                  const QueryReporterCallbacks& callbacks, void* context, bool ownsSocket)
{
    *out = nullptr;
    const QueryReporterSettings& settings = QueryReporterSharedSettings();
    QueryReporter* r = new QueryReporter();
    r->m_Socket = socket;
    r->m_GameName = ChatTextBounded(gameName != nullptr ? gameName : "", 64);
    r->m_SecretKey = ChatTextBounded(secretKey != nullptr ? secretKey : "", 64);
    r->m_Callbacks = callbacks;
    r->m_Context = context;
    r->m_Public = isPublic;
    r->m_QueryPort = queryPort;
    r->m_OwnsSocket = ownsSocket;
    r->m_NatNegotiation = natNegotiation;
    // Must be set before the call of Now below, which seeds the instance key.
    r->m_Clock = settings.Clock;
    r->m_MaxDatagrams = settings.MaxDatagramsPerThink;
    // 0xFFFFFFFF stands for an unused slot; zeros here would make TakeClientMessage take a first
    // message with key 0 for a repeat.
    for (uint32_t& key : r->m_MessageKeys)
        key = 0xFFFFFFFFu;
    // Bytes 0 to 254 from a generator seeded by the tick count: only needs to differ between games.
    uint32_t seed = uint32_t(r->Now());
    // Each turn shifts the earlier bytes up by eight bits, so the first byte drawn ends at the
    // top. A seed of 0 steps to 12345, whose upper half is 0, and gives a first byte of 0.
    for (int i = 0; i < 4; ++i) {
        seed = seed * 1103515245u + 12345u;
        r->m_InstanceKey = r->m_InstanceKey << 8 | ((seed >> 16) & 0x7FFF) % 255;
    }
    QRFillLocalAddresses(settings);
    // A private game skips the lookup and keeps master address and port 0; it still answers direct
    // queries.
    if (isPublic) {
        const std::string host = settings.MasterHostOverride.empty() ? r->m_GameName + "." + settings.MasterDomain
                                                                     : settings.MasterHostOverride;
        ZefPtr<XIp4Address> master = XIp4Address::Create();
        // Taken without a lookup; with this address FromMaster accepts replies from whichever host
        // answers.
        if (host == "255.255.255.255") {
            r->m_MasterAddress = 0xFFFFFFFFu;
        } else if (master == nullptr || master->SetString(host.c_str()) != S_OK) {
            delete r;
            return kQueryReporterMasterNotFound;
        } else {
            r->m_MasterAddress = master->GetAddress();
        }
        r->m_MasterPort = settings.MasterPort;
    }
    *out = r;
    return kQueryReporterOk;
}

// The exiting heartbeat needs the open socket, so it goes out before the socket is closed. A
// socket the reporter does not own is left listening. The shared key names are cleared even when
// the reporter is null.
void QueryReporter::Shutdown(QueryReporter* reporter)
{
    if (reporter != nullptr) {
        if (reporter->m_Public && reporter->m_Socket != nullptr)
            reporter->SendHeartbeat(kExiting);
        if (reporter->m_OwnsSocket && reporter->m_Socket != nullptr)
            (void)reporter->m_Socket->Listen(nullptr);
        delete reporter;
    }
    ClearReportKeys();
}

void QueryReporter::SetNatNegCallback(void (*callback)(uint32_t, void*))
{
    m_NatNeg = callback;
}

void QueryReporter::SetPublicAddressCallback(void (*callback)(uint32_t, uint16_t, void*))
{
    m_PublicAddressChanged = callback;
}

void QueryReporter::SetClientMessageCallback(void (*callback)(const char16_t*, int, void*))
{
    m_ClientMessage = callback;
}

int64_t QueryReporter::Now() const
{
    return m_Clock != nullptr ? m_Clock() : ZefGetTimeMs();
}

// The heartbeat branches exclude each other, so one call sends at most one heartbeat: an overdue
// challenge comes first, then a held-back state change, then the regular beat. Datagrams are read
// for private games too.
void QueryReporter::Think()
{
    if (m_Socket == nullptr)
        return;
    if (m_Public) {
        const int64_t now = Now();
        // If the clock ran backwards the difference is negative, which as an unsigned number is
        // huge, so the beat counts as overdue instead of being put off. Now 5000 and last 8000 is
        // such a case.
        const uint64_t sinceBeat = uint64_t(now - m_LastHeartbeat);
        if (m_Challenge > 0 && m_HeartbeatSent && sinceBeat > uint64_t(kChallengeRetryMs)) {
            // The counter starts at 1 and goes up with each retry. With steady calls, no answer
            // and no state change, retries follow the first beat after a little over 10, 20 and 30
            // seconds; at about 40 seconds the counter is 4, the error is reported and 0 ends the
            // retries.
            if (m_Challenge >= 4) {
                m_Challenge = 0;
                if (m_Callbacks.AddError != nullptr)
                    m_Callbacks.AddError(5, u"No challenge value was received from the master server.", m_Context);
            } else {
                SendHeartbeat(kChallengeRetry);
                ++m_Challenge;
            }
        } else if (m_StatePending && sinceBeat > uint64_t(kChallengeRetryMs)) {
            SendHeartbeat(kStateChanged);
        } else if (!m_HeartbeatSent || sinceBeat > uint64_t(kHeartbeatMs) || now < m_LastHeartbeat) {
            SendHeartbeat(kRegular);
        }
        // The clock is read again because SendHeartbeat may just have set m_LastSend later than
        // now, and the unsigned difference would then be huge. Heartbeats count as sends, so this
        // five-byte packet fills only longer silences.
        if (uint64_t(Now() - m_LastSend) > uint64_t(kKeepAliveMs)) {
            QRBuffer keepAlive;
            keepAlive.Bytes[0] = 8;
            QRWriteBigEndian(keepAlive.Bytes + 1, m_InstanceKey);
            keepAlive.Length = 5;
            SendToMaster(keepAlive);
            m_LastSend = Now();
        }
    }
    for (uint32_t n = 0; n < m_MaxDatagrams && m_Socket != nullptr; ++n) {
        uint32_t length = 0;
        XIp4Address* sender = nullptr;
        if (m_Socket->GetPacketLength(&length) != S_OK || m_Socket->GetPacketSender(&sender) != S_OK ||
            sender == nullptr)
            break;
        const uint32_t address = sender->GetAddress();
        const uint16_t port = sender->GetPort();
        // One byte longer than the most that is read, and zeroed, so a zero always follows the
        // data.
        uint8_t datagram[kMaxDatagram + 1] = {};
        uint32_t read = 0;
        // An unreadable datagram is dropped so that the next turn does not meet it again; it still
        // counts towards the limit.
        if (m_Socket->ReadPacket(datagram, kMaxDatagram, &read) != S_OK) {
            (void)m_Socket->DropPacket();
            continue;
        }
        HandleDatagram(datagram, read < kMaxDatagram ? read : kMaxDatagram, address, port);
    }
}

// A change 3 seconds after a heartbeat only sets m_StatePending, and Think sends it once more than
// 10 seconds have passed. Several changes in that time become one heartbeat.
void QueryReporter::StateChanged()
{
    if (!m_Public)
        return;
    if (m_HeartbeatSent && uint64_t(Now() - m_LastHeartbeat) < uint64_t(kChallengeRetryMs)) {
        m_StatePending = true;
        return;
    }
    SendHeartbeat(kStateChanged);
}

// A regular heartbeat carries no statechanged entry, so it leaves a held-back change pending; the
// other kinds carry one and settle it.
void QueryReporter::SendHeartbeat(int kind)
{
    QRBuffer buffer;
    WriteHeartbeat(kind, &buffer);
    SendToMaster(buffer);
    m_LastHeartbeat = Now();
    m_LastSend = m_LastHeartbeat;
    m_HeartbeatSent = true;
    if (kind != kRegular)
        m_StatePending = false;
}

// Type 3 and the instance key fill five bytes, then come name and value pairs, then the server,
// player and team sections in that order. An exiting heartbeat ends after the pairs with one zero
// byte and asks the owner for nothing.
void QueryReporter::WriteHeartbeat(int kind, QRBuffer* out)
{
    out->Bytes[0] = 3;
    QRWriteBigEndian(out->Bytes + 1, m_InstanceKey);
    out->Length = 5;
    const std::vector<uint32_t>& addresses = QRLocalAddresses();
    ZefPtr<XIp4Address> text = XIp4Address::Create();
    for (size_t i = 0; i < addresses.size(); ++i) {
        char name[24];
        std::snprintf(name, sizeof(name), "localip%d", int(i));
        out->Add(name);
        char dotted[20];
        // The first octet sits in the lowest byte, so 0x0100007F is written as 127.0.0.1.
        const uint32_t a = addresses[i];
        std::snprintf(dotted, sizeof(dotted), "%u.%u.%u.%u", a & 0xFF, (a >> 8) & 0xFF, (a >> 16) & 0xFF, a >> 24);
        out->Add(dotted);
    }
    out->Add("localport");
    out->AddInt(m_QueryPort);
    out->Add("natneg");
    out->Add(m_NatNegotiation ? "1" : "0");
    if (kind != kRegular) {
        out->Add("statechanged");
        out->AddInt(kind);
    }
    out->Add("gamename");
    out->Add(m_GameName.c_str());
    // Sent only when the owner listens for the public address; both values are 0 until
    // AnswerChallenge has learned them.
    if (m_PublicAddressChanged != nullptr) {
        out->Add("publicip");
        out->AddInt(int32_t(m_PublicIp));
        out->Add("publicport");
        out->AddInt(m_PublicPort);
    }
    if (kind == kExiting) {
        out->AddBytes("", 1);
        return;
    }
    WriteAllKeys(0, out);
    WriteAllKeys(1, out);
    WriteAllKeys(2, out);
}

void QueryReporter::SendToMaster(const QRBuffer& buffer)
{
    Reply(buffer, m_MasterAddress, m_MasterPort);
}

void QueryReporter::Reply(const QRBuffer& buffer, uint32_t address, uint16_t port)
{
    ZefPtr<XIp4Address> to = XIp4Address::Create();
    if (to == nullptr || m_Socket == nullptr)
        return;
    to->Set(address, port);
    (void)m_Socket->Send(buffer.Bytes, buffer.Length, to.Get());
}

// Forces the owner's count into the two bytes QRAddCount writes: -1 becomes 0 and 70000 becomes
// 65535.
int QueryReporter::KeyCount(int kind)
{
    const int count = m_Callbacks.Count != nullptr ? m_Callbacks.Count(kind, m_Context) : 0;
    return count < 0 ? 0 : count > 0xFFFF ? 0xFFFF : count;
}

void QueryReporter::WriteKeyValue(int kind, int key, int index, QRBuffer* out)
{
    const uint32_t before = out->Length;
    if (kind == 0 && m_Callbacks.ServerKey != nullptr)
        m_Callbacks.ServerKey(key, out, m_Context);
    else if (kind == 1 && m_Callbacks.PlayerKey != nullptr)
        m_Callbacks.PlayerKey(key, index, out, m_Context);
    else if (kind == 2 && m_Callbacks.TeamKey != nullptr)
        m_Callbacks.TeamKey(key, index, out, m_Context);
    // A callback that is missing or wrote nothing still yields an empty value; otherwise the
    // values after it would slide under the wrong keys.
    if (out->Length == before)
        out->Add("");
}

// Server keys go out as name, value, name, value and a closing zero byte. Players and teams get a
// table: keys 21 and 22 with two players give the count 0, 2, the names player_ and score_, a zero
// byte, then both values of player 0 and both of player 1.
void QueryReporter::WriteAllKeys(int kind, QRBuffer* out)
{
    QRKeyBuffer keys;
    if (m_Callbacks.KeyList != nullptr)
        m_Callbacks.KeyList(kind, &keys, m_Context);
    if (kind == 0) {
        for (uint32_t k = 0; k < keys.Count && !out->IsFull(); ++k) {
            out->Add(QRKeyName(keys.Keys[k]));
            WriteKeyValue(0, keys.Keys[k], 0, out);
        }
        out->AddBytes("", 1);
        return;
    }
    // Without room for the two count bytes the whole section is left out, so a count is not cut in
    // half.
    if (out->Length + 2 > QRBuffer::kCapacity)
        return;
    const int count = KeyCount(kind);
    QRAddCount(out, count);
    for (uint32_t k = 0; k < keys.Count; ++k)
        out->Add(QRKeyName(keys.Keys[k]));
    out->AddBytes("", 1);
    for (int i = 0; i < count && !out->IsFull(); ++i)
        for (uint32_t k = 0; k < keys.Count && !out->IsFull(); ++k)
            WriteKeyValue(kind, keys.Keys[k], i, out);
}

// The asker chose the ids and their order, so no names go back, and the server values get no
// closing zero byte. Player and team values still start with the item count, from which the rows
// can be told apart.
void QueryReporter::WriteAskedKeys(int kind, const uint8_t* ids, uint32_t count, QRBuffer* out)
{
    if (kind == 0) {
        for (uint32_t k = 0; k < count && !out->IsFull(); ++k)
            WriteKeyValue(0, ids[k], 0, out);
        return;
    }
    if (out->Length + 2 > QRBuffer::kCapacity)
        return;
    const int items = KeyCount(kind);
    QRAddCount(out, items);
    for (int i = 0; i < items && !out->IsFull(); ++i)
        for (uint32_t k = 0; k < count && !out->IsFull(); ++k)
            WriteKeyValue(kind, ids[k], i, out);
}
