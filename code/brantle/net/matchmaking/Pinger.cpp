/*
 * Measures round trips over one UDP socket by request, reply and acknowledgement, so that both
 * ends can learn the time. Init sets up the module's single state, Ping sends a request and
 * records an exchange, and Think reads datagrams, expires old exchanges and then delivers results.
 * Results of our own pings are queued and handed out last, while the reply handler, which hears of
 * pings by others, is called during reading. While the user data supplier runs, Ping, Think and
 * Shutdown do nothing.
 */
#include "code/brantle/net/matchmaking/Pinger.h"

#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefTimer.h"

#include <cstring>
#include <deque>
#include <vector>

namespace {
// One datagram sent whose answer is still awaited: a reply to our ping, or the acknowledgement of
// a reply we gave.
struct PingExchange
{
    // 1 for our own pings, whose time-out is reported; 0 for awaited acknowledgements, which
    // expire silently.
    int32_t Notify = 0;
    uint16_t Id = 0;
    uint16_t AwaitedKind = 0;
    int64_t SendTime = 0;
    int64_t Deadline = 0; // 0 none
    uint32_t Address = 0;
    uint16_t Port = 0;
    PingResultHandler Handler = nullptr;
    void* Context = nullptr;
};

// A finished ping waiting for its handler. The user data is copied because the datagram's buffer
// is gone by the time of delivery.
struct PingResult
{
    uint32_t Address = 0;
    uint16_t Port = 0;
    int RoundTripMs = 0;
    bool HasUserData = false;
    uint8_t UserData[Pinger::kUserDataSize] = {};
    void* Context = nullptr;
    PingResultHandler Handler = nullptr;
};

struct PingerState
{
    bool Initialised = false;
    bool InCallback = false;
    ZefPtr<XUdpPacketPort> Socket;
    PingResultHandler ReplyHandler = nullptr;
    void* ReplyContext = nullptr;
    PingUserDataSupplier Supplier = nullptr;
    void* SupplierContext = nullptr;
    // Never 0, because a zero id in a datagram means that there is none.
    uint16_t NextId = 1;
    std::vector<PingExchange> Exchanges;
    std::deque<PingResult> Results;
    PingerSettings Settings;
};

PingerState& PingerModule()
{
    static PingerState state;
    return state;
}

int64_t PingerNow()
{
    const PingerState& s = PingerModule();
    // All times in the module come from here, so a clock set in the settings governs round trips
    // and deadlines alike.
    return s.Settings.Clock != nullptr ? s.Settings.Clock() : ZefGetTimeMs();
}

uint16_t PingerTakeId()
{
    PingerState& s = PingerModule();
    const uint16_t id = s.NextId;
    // Wraps from 65535 to 1, leaving out 0.
    s.NextId = s.NextId == 0xFFFF ? 1 : uint16_t(s.NextId + 1);
    return id;
}

bool PingerSend(uint32_t address, uint16_t port, uint16_t kind, uint16_t requestId, uint16_t replyId,
                const uint8_t* userData)
{
    PingerState& s = PingerModule();
    // There is no socket after Init with port 0, so nothing can be sent.
    if (s.Socket == nullptr)
        return false;
    uint8_t datagram[Pinger::kDatagramSize];
    PingerWriteDatagram(datagram, kind, requestId, replyId, userData);
    ZefPtr<XIp4Address> to = XIp4Address::Create();
    if (to == nullptr)
        return false;
    to->Set(address, port);
    return s.Socket->Send(datagram, sizeof(datagram), to.Get()) == S_OK;
}

void PingerSupply(uint32_t address, uint16_t port, uint8_t userData[Pinger::kUserDataSize])
{
    PingerState& s = PingerModule();
    // Cleared first, so whatever the supplier leaves unwritten goes out as zeros.
    std::memset(userData, 0, Pinger::kUserDataSize);
    if (s.Supplier == nullptr)
        return;
    // The callers hold pointers into the state across this call. The flag turns a Ping or Shutdown
    // made by the supplier into a no-op, which keeps them valid.
    s.InCallback = true;
    s.Supplier(address, port, userData, int(Pinger::kUserDataSize), s.SupplierContext);
    s.InCallback = false;
}

// The exchange awaiting that answer from that peer: an answer from anyone else (the ids are easy to
// guess) would end another player's ping and leave it waiting for good.
PingExchange* PingerFindExchange(uint16_t id, uint16_t kind, uint32_t address, uint16_t port)
{
    for (PingExchange& exchange : PingerModule().Exchanges)
        if (exchange.Id == id && exchange.AwaitedKind == kind && exchange.Address == address && exchange.Port == port)
            return &exchange;
    return nullptr;
}

void PingerRemoveExchange(const PingExchange* exchange)
{
    std::vector<PingExchange>& all = PingerModule().Exchanges;
    // The index comes from the pointer's distance to the start, so the pointer must come from
    // PingerFindExchange with no insertion or removal since.
    all.erase(all.begin() + (exchange - all.data()));
}

void PingerHandleDatagram(const uint8_t* d, uint32_t address, uint16_t port, int64_t now)
{
    PingerState& s = PingerModule();
    if (d[0] != Pinger::kMarker || d[1] != Pinger::kVersion)
        return;
    // The fields are big-endian: the bytes 0x01 0x02 read as 258.
    const uint16_t kind = uint16_t(d[2] << 8 | d[3]);
    const uint16_t requestId = uint16_t(d[4] << 8 | d[5]);
    const uint16_t replyId = uint16_t(d[6] << 8 | d[7]);
    const uint8_t* userData = d + 8;
    uint8_t ours[Pinger::kUserDataSize];
    switch (kind) {
    case Pinger::kRequest: {
        // A request carries only its sender's id; one with a reply id filled in is malformed and
        // dropped.
        if (requestId == 0 || replyId != 0)
            return;
        // The third leg is wanted only when someone listens for it and there is room for another
        // exchange. Otherwise our id goes out as 0, which tells the peer not to acknowledge; the
        // peer gets its reply either way.
        const bool wantAcknowledgement = s.ReplyHandler != nullptr && s.Exchanges.size() < s.Settings.MaxExchanges;
        const uint16_t ourId = wantAcknowledgement ? PingerTakeId() : 0;
        PingerSupply(address, port, ours);
        // The exchange is recorded only after a successful send, so a failed one leaves nothing to
        // expire.
        if (!PingerSend(address, port, Pinger::kReply, requestId, ourId, ours) || ourId == 0)
            return;
        PingExchange exchange;
        exchange.Id = ourId;
        exchange.AwaitedKind = Pinger::kAcknowledgement;
        exchange.SendTime = now;
        // An acknowledgement may never come, so this deadline is what frees the slot counted
        // against MaxExchanges.
        exchange.Deadline = now + Pinger::kAcknowledgementWaitMs;
        exchange.Address = address;
        exchange.Port = port;
        s.Exchanges.push_back(exchange);
        return;
    }
    case Pinger::kReply: {
        if (requestId == 0)
            return;
        // Late, repeated or unasked replies find no exchange and are ignored.
        PingExchange* exchange = PingerFindExchange(requestId, Pinger::kReply, address, port);
        if (exchange == nullptr)
            return;
        PingerSupply(address, port, ours);
        // The supplier may not ping or shut down, so the exchange is still where it was.
        if (replyId != 0)
            (void)PingerSend(address, port, Pinger::kAcknowledgement, 0, replyId, ours);
        if (exchange->Handler != nullptr) {
            PingResult result;
            result.Address = address;
            result.Port = port;
            // The time runs until the datagram is read, not until it arrived, so infrequent calls
            // to Think make pings look longer.
            result.RoundTripMs = int(now - exchange->SendTime);
            result.HasUserData = true;
            std::memcpy(result.UserData, userData, Pinger::kUserDataSize);
            result.Context = exchange->Context;
            result.Handler = exchange->Handler;
            // Queued rather than called here, so that handlers run only after the reading and
            // time-out passes are done.
            s.Results.push_back(result);
        }
        PingerRemoveExchange(exchange);
        return;
    }
    case Pinger::kAcknowledgement: {
        // The reverse of a request: the request id must be 0, and the reply id names the exchange
        // we opened when replying.
        if (requestId != 0 || replyId == 0)
            return;
        PingExchange* exchange = PingerFindExchange(replyId, Pinger::kAcknowledgement, address, port);
        if (exchange == nullptr)
            return;
        const int roundTrip = int(now - exchange->SendTime);
        // Removed before the handler runs, since a handler that pings may grow the vector and
        // leave this pointer dangling. The round trip is taken beforehand for the same reason.
        PingerRemoveExchange(exchange);
        if (s.ReplyHandler != nullptr)
            s.ReplyHandler(address, port, roundTrip, userData, int(Pinger::kUserDataSize), s.ReplyContext);
        return;
    }
    default:
        return;
    }
}

void PingerReadPass()
{
    PingerState& s = PingerModule();
    // The limit keeps a flood of datagrams from holding up the caller; the rest wait for the next
    // pass. The socket is tested each turn because the reply handler may shut the module down.
    for (uint32_t n = 0; s.Socket != nullptr && n < s.Settings.MaxDatagramsPerThink; ++n) {
        uint32_t length = 0;
        if (s.Socket->GetPacketLength(&length) != S_OK)
            return;
        XIp4Address* sender = nullptr;
        if (s.Socket->GetPacketSender(&sender) != S_OK || sender == nullptr)
            return; // nothing waiting
        const uint32_t address = sender->GetAddress();
        const uint16_t port = sender->GetPort();
        uint8_t datagram[Pinger::kDatagramSize] = {};
        uint32_t read = 0;
        (void)s.Socket->ReadPacket(datagram, sizeof(datagram), &read);
        // A short datagram (an empty one included) ends the pass, as a short receive would.
        if (length < Pinger::kDatagramSize || read < Pinger::kDatagramSize)
            return;
        PingerHandleDatagram(datagram, address, port, PingerNow());
    }
}

void PingerTimeOutPass()
{
    PingerState& s = PingerModule();
    const int64_t now = PingerNow();
    for (size_t k = 0; k < s.Exchanges.size();) {
        // A copy, because the erase below destroys the element while its fields are still needed.
        const PingExchange exchange = s.Exchanges[k];
        // A deadline equal to now has expired. After an erase, k stays put because the next
        // exchange has moved into its place.
        if (exchange.Deadline == 0 || exchange.Deadline > now) {
            ++k;
            continue;
        }
        s.Exchanges.erase(s.Exchanges.begin() + ptrdiff_t(k));
        if (exchange.Notify != 0 && exchange.Handler != nullptr) {
            PingResult result;
            result.Address = exchange.Address;
            result.Port = exchange.Port;
            // -1 marks a time-out, and HasUserData stays false, so the handler gets null user data
            // of size 0.
            result.RoundTripMs = -1;
            result.Context = exchange.Context;
            result.Handler = exchange.Handler;
            s.Results.push_back(result);
        }
    }
}

void PingerDeliver()
{
    PingerState& s = PingerModule();
    while (!s.Results.empty()) {
        // Copied and taken off the queue before the call, so the handler may ping, think or shut
        // down. The queue is tested again each turn and also yields results added meanwhile.
        // Handler needs no test, as results are queued only with one.
        const PingResult result = s.Results.front();
        s.Results.pop_front();
        result.Handler(result.Address, result.Port, result.RoundTripMs, result.HasUserData ? result.UserData : nullptr,
                       result.HasUserData ? int(Pinger::kUserDataSize) : 0, result.Context);
    }
}
} // namespace

void PingerDefaultSettings(PingerSettings* settings)
{
    *settings = PingerSettings{};
    settings->Clock = &ZefGetTimeMs;
}

PingerSettings& PingerSharedSettings()
{
    // Built with the defaults on first use. Init copies these settings, so a change made while the
    // module runs takes effect at the next Init.
    static PingerSettings settings = [] {
        PingerSettings defaults;
        PingerDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

void PingerWriteDatagram(uint8_t out[Pinger::kDatagramSize], uint16_t kind, uint16_t requestId, uint16_t replyId,
                         const uint8_t* userData)
{
    // Eight header bytes, then the user data. Numbers go high byte first, as PingerHandleDatagram
    // reads them, so the two must change together.
    out[0] = Pinger::kMarker;
    out[1] = Pinger::kVersion;
    out[2] = uint8_t(kind >> 8);
    out[3] = uint8_t(kind);
    out[4] = uint8_t(requestId >> 8);
    out[5] = uint8_t(requestId);
    out[6] = uint8_t(replyId >> 8);
    out[7] = uint8_t(replyId);
    if (userData != nullptr)
        std::memcpy(out + 8, userData, Pinger::kUserDataSize);
    else
        std::memset(out + 8, 0, Pinger::kUserDataSize);
}

bool Pinger::Init(const char* bindAddress, uint16_t port, PingResultHandler replyHandler, void* replyContext,
                  PingUserDataSupplier supplier, void* supplierContext)
{
    PingerState& s = PingerModule();
    // A second Init fails and leaves the running module untouched; Shutdown has to come first.
    if (s.Initialised)
        return false;
    // Starts from a clean state. On a failure below, Initialised stays false and Init can be tried
    // again.
    s = PingerState{};
    s.Settings = PingerSharedSettings();
    // Port 0 means no socket: Init still succeeds, but pings send nothing and their handlers are
    // not called.
    if (port != 0) {
        // The port is bound on every local address; a given address must still be a valid one.
        if (bindAddress != nullptr && bindAddress[0] != '\0') {
            ZefPtr<XIp4Address> check = XIp4Address::Create();
            if (check == nullptr || check->SetString(bindAddress) != S_OK)
                return false;
        }
        ZefPtr<XUdpPacketPort> socket = XUdpPacketPort::Create();
        ZefPtr<XIp4Address> local = XIp4Address::Create();
        if (socket == nullptr || local == nullptr)
            return false;
        local->Set(0, port);
        if (socket->Listen(local.Get()) != S_OK)
            return false;
        // Stored only once listening works, so a socket that failed to bind never reaches the
        // state.
        s.Socket = socket;
    }
    s.ReplyHandler = replyHandler;
    s.ReplyContext = replyContext;
    s.Supplier = supplier;
    s.SupplierContext = supplierContext;
    s.Initialised = true;
    return true;
}

void Pinger::Ping(uint32_t address, uint16_t port, PingResultHandler handler, void* context, bool blocking,
                  uint32_t timeoutMs)
{
    PingerState& s = PingerModule();
    if (!s.Initialised || s.InCallback)
        return;
    const uint16_t id = PingerTakeId();
    const int64_t now = PingerNow();
    // When sending fails no exchange is made, and the handler never hears of this ping.
    if (!PingerSend(address, port, kRequest, id, 0, nullptr))
        return;
    PingExchange exchange;
    exchange.Notify = 1;
    exchange.Id = id;
    exchange.AwaitedKind = kReply;
    exchange.SendTime = now;
    // Sent at 1000 with a time-out of 500, the ping expires at 1500. A time-out of 0 sets no
    // deadline, so it waits for an answer however long that takes.
    exchange.Deadline = timeoutMs != 0 ? now + timeoutMs : 0;
    exchange.Address = address;
    exchange.Port = port;
    exchange.Handler = handler;
    exchange.Context = context;
    s.Exchanges.push_back(exchange);
    if (!blocking)
        return;
    // Runs the passes of Think until this exchange is answered or expired, sleeping 1 ms between
    // tries. Other exchanges progress as well, and the delivery after the loop may call handlers
    // of other pings before Ping returns.
    while (PingerFindExchange(id, kReply, address, port) != nullptr) {
        PingerReadPass();
        PingerTimeOutPass();
        if (PingerFindExchange(id, kReply, address, port) != nullptr)
            ZefSleepMilliseconds(1);
    }
    PingerDeliver();
}

void Pinger::Think()
{
    PingerState& s = PingerModule();
    if (!s.Initialised || s.InCallback)
        return;
    // Reading comes before expiring, so an answer already waiting in the socket counts even if its
    // deadline has just passed.
    PingerReadPass();
    PingerTimeOutPass();
    PingerDeliver();
}

void Pinger::Shutdown()
{
    PingerState& s = PingerModule();
    if (s.InCallback)
        return;
    // Drops the socket reference, the pending exchanges and undelivered results; their handlers
    // are not called.
    s = PingerState{};
}

bool Pinger::IsInitialised()
{
    return PingerModule().Initialised;
}

uint16_t Pinger::LocalPort()
{
    const PingerState& s = PingerModule();
    return s.Socket != nullptr ? s.Socket->GetLocalPort() : 0;
}

size_t Pinger::PendingExchangeCount()
{
    // Counts our unanswered pings and the acknowledgements we await together.
    return PingerModule().Exchanges.size();
}

void Pinger::SetNextExchangeId(uint16_t id)
{
    // 0 is replaced by 1 to keep the rule that no exchange has id 0.
    PingerModule().NextId = id == 0 ? 1 : id;
}
