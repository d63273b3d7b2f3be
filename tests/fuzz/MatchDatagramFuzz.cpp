// Plays hostile hosts toward the matchmaking client's UDP readers over real loopback sockets. The
// first input byte picks the reader: the pinger, the query engine (binary basic, binary full or
// text answers) or the availability probe; the rest is cut into datagrams (a length byte, then the
// bytes) sent from the port the reader is talking to. Every datagram is read with no crash or read
// past the end, and the reader stays usable.
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/Pinger.h"
#include "code/brantle/net/matchmaking/ServerQueryEngine.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefTimer.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
ZefPtr<XUdpPacketPort> MatchFuzzPort()
{
    ZefPtr<XUdpPacketPort> port = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    any->Set(0, 0);
    if (port->Listen(any.Get()) != S_OK)
        std::abort();
    return port;
}

// The sender of the first datagram waiting at the port (what the reader sent), all of them dropped.
bool MatchFuzzTakeSender(XUdpPacketPort* port, uint32_t* address, uint16_t* from)
{
    bool found = false;
    for (int tries = 0; tries < 50 && !found; ++tries) {
        XIp4Address* sender = nullptr;
        uint32_t length = 0;
        while (port->GetPacketLength(&length) == S_OK && port->GetPacketSender(&sender) == S_OK && sender != nullptr) {
            if (!found) {
                *address = sender->GetAddress();
                *from = sender->GetPort();
                found = true;
            }
            (void)port->DropPacket();
        }
        if (!found)
            ZefSleepMilliseconds(1);
    }
    return found;
}

void MatchFuzzSend(XUdpPacketPort* port, uint32_t address, uint16_t to, const uint8_t* data, size_t size)
{
    ZefPtr<XIp4Address> target = XIp4Address::Create();
    target->Set(address, to);
    for (size_t at = 0; at < size;) {
        const size_t length = data[at] < size - at - 1 ? data[at] : size - at - 1;
        (void)port->Send(data + at + 1, uint32_t(length), target.Get());
        at += 1 + length;
    }
    ZefSleepMilliseconds(2);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        FuzzStartQuietly();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    static ZefPtr<XUdpPacketPort> host = MatchFuzzPort();
    const uint32_t loopback = 127u | 1u << 24;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    switch (data[0] % 5) {
    case 0: {
        static const bool pinging =
            Pinger::Init(nullptr, MatchFuzzPort()->GetLocalPort(), nullptr, nullptr, nullptr, nullptr);
        if (!pinging)
            return 0;
        Pinger::Ping(
            loopback, host->GetLocalPort(), [](uint32_t, uint16_t, int, const uint8_t*, int, void*) {}, nullptr, false,
            0);
        uint32_t address = 0;
        uint16_t from = 0;
        if (MatchFuzzTakeSender(host.Get(), &address, &from)) {
            MatchFuzzSend(host.Get(), address, from, rest, restSize);
            Pinger::Think();
        }
        break;
    }
    case 1:
    case 2:
    case 3: {
        if (AvailabilityProbe::Status() != kAvailabilityAvailable) {
            AvailabilityProbeSharedSettings().HostOverride = "999.1.1.1";
            AvailabilityProbe::Start(u"brantle");
            (void)AvailabilityProbe::Poll();
        }
        ServerQueryEngine engine;
        const int protocol = data[0] % 5 == 3 ? ServerQueryEngine::kTextQueries : ServerQueryEngine::kBinaryQueries;
        if (!engine.Init(1, protocol, nullptr, nullptr))
            return 0;
        engine.AddKey(1);
        engine.AddKey(60);
        const uint16_t port = host->GetLocalPort();
        const uint16_t raw = uint16_t((port >> 8) | (port << 8));
        ServerRecord* server = ServerRecord::Create(loopback, raw);
        engine.Query(server, false, data[0] % 5 == 2 ? ServerQueryEngine::kFull : ServerQueryEngine::kBasic);
        uint32_t address = 0;
        uint16_t from = 0;
        if (MatchFuzzTakeSender(host.Get(), &address, &from)) {
            MatchFuzzSend(host.Get(), address, from, rest, restSize);
            engine.Think();
        }
        engine.Close();
        ServerRecord::Destroy(server);
        break;
    }
    default: {
        AvailabilityProbeSettings& settings = AvailabilityProbeSharedSettings();
        settings.HostOverride = "127.0.0.1";
        settings.Port = host->GetLocalPort();
        AvailabilityProbe::Start(u"brantle");
        uint32_t address = 0;
        uint16_t from = 0;
        if (MatchFuzzTakeSender(host.Get(), &address, &from)) {
            MatchFuzzSend(host.Get(), address, from, rest, restSize);
            const int32_t status = AvailabilityProbe::Poll();
            if (status < kAvailabilityUnknown || status > kAvailabilityTemporarilyUnavailable)
                std::abort();
        }
        AvailabilityProbe::Reset();
        break;
    }
    }
    return 0;
}
