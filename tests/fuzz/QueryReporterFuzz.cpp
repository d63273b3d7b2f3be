// Plays hostile players and a hostile master server toward a reported game. The first input byte
// sets the number of players and teams the game has; the rest is cut into datagrams (a length
// byte, then the bytes) handed to the reporter as received from loopback. Every datagram is read
// with no crash or read past the end, and every reply fits one datagram.
#include "code/brantle/net/matchmaking/QRKeyNames.h"
#include "code/brantle/net/matchmaking/QueryReporter.h"
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
int gReportFuzzCount = 0;

QueryReporterCallbacks ReportFuzzCallbacks()
{
    QueryReporterCallbacks c;
    c.ServerKey = [](int key, QRBuffer* out, void*) {
        if (key % 3 != 0)
            out->Add("a value long enough to fill the reply after a few hundred keys and players");
    };
    c.PlayerKey = [](int key, int index, QRBuffer* out, void*) { out->AddInt(key * 1000 + index); };
    c.TeamKey = [](int, int index, QRBuffer* out, void*) { out->Add(index % 2 == 0 ? u"r\u00f6d" : u""); };
    c.KeyList = [](int kind, QRKeyBuffer* keys, void*) {
        for (int id = 1; id < 255; id += kind + 1)
            keys->Add(uint8_t(id));
    };
    c.Count = [](int, void*) { return gReportFuzzCount; };
    c.AddError = [](int, const char16_t*, void*) {};
    return c;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        FuzzStartQuietly();
        RegisterReportKey(60, u"b_scheme");
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    static QueryReporter* reporter = [] {
        QueryReporter* r = nullptr;
        if (QueryReporter::Init(&r, nullptr, 0, "brantle", "x7Kq2P", false, true, ReportFuzzCallbacks(), nullptr) !=
            kQueryReporterOk)
            std::abort();
        r->SetClientMessageCallback([](const char16_t*, int, void*) {});
        r->SetNatNegCallback([](uint32_t, void*) {});
        r->SetPublicAddressCallback([](uint32_t, uint16_t, void*) {});
        return r;
    }();
    // Replies go to a port nobody reads but this fuzzer, which empties it.
    static ZefPtr<XUdpPacketPort> sink = [] {
        ZefPtr<XUdpPacketPort> port = XUdpPacketPort::Create();
        ZefPtr<XIp4Address> any = XIp4Address::Create();
        any->Set(0, 0);
        if (port->Listen(any.Get()) != S_OK)
            std::abort();
        return port;
    }();
    gReportFuzzCount = data[0] * 3;
    const uint32_t loopback = 127u | 1u << 24;
    for (size_t at = 1; at < size;) {
        const size_t length = data[at] < size - at - 1 ? data[at] : size - at - 1;
        reporter->HandleDatagram(data + at + 1, uint32_t(length), loopback, sink->GetLocalPort());
        at += 1 + length;
    }
    uint32_t length = 0;
    while (sink->GetPacketLength(&length) == S_OK && length > 0)
        (void)sink->DropPacket();
    return 0;
}
