#pragma once
// A connection that stands in for the chat server's socket: the test writes the server's bytes in
// and reads what the client sent. Made through the chat connection's class GUID setting.
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "engine/kernel/net/XTcpConnection.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstdint>
#include <string>
#include <vector>

class MatchTestConnection : public XTcpConnection
{
    ZEF_DECLARE_CLASS(MatchTestConnection, XTcpConnection, "{c3a4e2b1-6d5f-4e8a-9b7c-1f2e3d4c5b6a}")
public:
    MatchTestConnection() = default;
    static MatchTestConnection* Create();
    // The connection the chat connection made last.
    static MatchTestConnection* sLast;

    ZefResult Connect(const XUnknown* address) override;
    ZefResult Disconnect() override;
    int GetState() override;
    ZefResult Write(const void* buffer, uint32_t length, uint32_t* written) override;
    ZefResult GetReadView(const uint8_t** first, uint32_t* firstLength, const uint8_t** second,
                          uint32_t* secondLength) override;
    int Consume(uint32_t count) override;

    void Feed(const std::string& bytes) { m_In.insert(m_In.end(), bytes.begin(), bytes.end()); }
    // What the client sent and the test has not taken yet.
    std::string TakeOut();

    int m_FakeState = kDisconnected;
    std::vector<uint8_t> m_In;
    size_t m_ReadAt = 0;
    std::string m_Out;
    uint32_t m_ViewLimit = 0xFFFFFFFFu; // bytes one read view shows at most
};

// Puts the scripted connection and a test clock into the chat connection's settings; Restore puts
// the defaults back.
void MatchScriptedSettings();
void MatchDefaultSettings();
extern int64_t gMatchTestNow;

// Bytes a.b.c.d as the peer keeps an address (a first in memory).
inline uint32_t MatchTestAddress(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return a | b << 8 | c << 16 | d << 24;
}

// The peer module's settings for a scripted service on loopback: the test clock, a fixed unique id,
// the private address 192.168.1.5, no ping port, and the server list over the scripted connection.
void MatchPeerScriptedSettings();

// Lets the service count as available: a probe whose host cannot be named ends "available".
inline void MatchServiceAvailable()
{
    AvailabilityProbeSharedSettings().HostOverride = "999.1.1.1";
    AvailabilityProbe::Start(u"brantle");
    (void)AvailabilityProbe::Poll();
    AvailabilityProbeDefaultSettings(&AvailabilityProbeSharedSettings());
}
