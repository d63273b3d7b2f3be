/*
 * Runs one probe at a time on state shared by the whole process. Start resolves the host, opens a
 * socket, builds the request and sends it. From then on Poll has to be called repeatedly, since
 * replies, the resend and the time limit are handled nowhere else. An open socket marks a probe
 * under way; finishing closes it and stores the answer that Poll and Status hand back. The
 * settings are read in Start, so a change to them counts from the next probe. Nothing here takes a
 * lock, so the calls belong on one thread.
 */
#include "code/brantle/net/matchmaking/AvailabilityProbe.h"
#include "code/brantle/net/matchmaking/MatchServiceSettings.h"

#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/base/ZefSettings.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/system/ZefTimer.h"

namespace {
struct AvailabilityProbeState
{
    // Null when no probe is under way; Poll tells a finished probe from a running one by this
    // alone.
    ZefPtr<XUdpPacketPort> Socket;
    uint32_t Address = 0;
    uint16_t Port = 0;
    std::string Request;
    int64_t SentAt = 0;
    int Resends = 0;
    int32_t Status = kAvailabilityUnknown;
    int64_t (*Clock)() = nullptr;
};

AvailabilityProbeState& AvailabilityProbeModule()
{
    static AvailabilityProbeState state;
    return state;
}

int64_t AvailabilityProbeNow()
{
    const AvailabilityProbeState& s = AvailabilityProbeModule();
    return s.Clock != nullptr ? s.Clock() : ZefGetTimeMs();
}

void AvailabilityProbeSend()
{
    AvailabilityProbeState& s = AvailabilityProbeModule();
    ZefPtr<XIp4Address> to = XIp4Address::Create();
    if (to == nullptr || s.Socket == nullptr)
        return;
    to->Set(s.Address, s.Port);
    (void)s.Socket->Send(s.Request.data(), uint32_t(s.Request.size()), to.Get());
    // The wait counts from the latest send, so the resent datagram gets a full wait of its own.
    s.SentAt = AvailabilityProbeNow();
}

int32_t AvailabilityProbeFinish(int32_t status)
{
    AvailabilityProbeState& s = AvailabilityProbeModule();
    s.Socket = nullptr;
    s.Status = status;
    return status;
}
} // namespace

void AvailabilityProbeDefaultSettings(AvailabilityProbeSettings* settings)
{
    *settings = AvailabilityProbeSettings{};
    settings->Clock = &ZefGetTimeMs;
    MatchServiceHost("AvailabilityDomain", &settings->Domain);
    MatchServiceHost("AvailabilityHost", &settings->HostOverride);
    MatchServicePort("AvailabilityPort", &settings->Port);
}

AvailabilityProbeSettings& AvailabilityProbeSharedSettings()
{
    static AvailabilityProbeSettings settings = [] {
        AvailabilityProbeSettings defaults;
        AvailabilityProbeDefaultSettings(&defaults);
        return defaults;
    }();
    return settings;
}

std::string AvailabilityProbe::RequestDatagram(const std::string& gameName)
{
    // The byte 9, four zero bytes, the name and a closing zero: "abc" makes 5 + 3 + 1 = 9 bytes.
    std::string request(5, '\0');
    request[0] = 9;
    request += gameName;
    request.push_back('\0');
    return request;
}

void AvailabilityProbe::Start(const char16_t* gameName)
{
    AvailabilityProbeState& s = AvailabilityProbeModule();
    const AvailabilityProbeSettings& settings = AvailabilityProbeSharedSettings();
    s.Socket = nullptr;
    s.Clock = settings.Clock;
    s.Resends = 0;
    s.Status = kAvailabilityUnknown; // a new probe, a new answer
    std::string name;
    // Only the low byte of each UTF-16 unit is kept, and a null name counts as empty.
    for (const char16_t* c = gameName; c != nullptr && *c != 0 && name.size() < kMaxGameName; ++c)
        name.push_back(char(*c & 0xFF));
    const std::string host = settings.HostOverride.empty() ? name + "." + settings.Domain : settings.HostOverride;
    ZefPtr<XIp4Address> address = XIp4Address::Create();
    // A host that cannot be found ends the probe unsent; the next poll says available.
    if (address == nullptr || address->SetString(host.c_str()) != S_OK)
        return;
    ZefPtr<XUdpPacketPort> socket = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any = XIp4Address::Create();
    if (socket == nullptr || any == nullptr)
        return;
    any->Set(0, 0);
    if (socket->Listen(any.Get()) != S_OK)
        return;
    // Set only once every step above has worked. An earlier return leaves the socket null and the
    // status unknown, which Poll turns into available.
    s.Socket = socket;
    s.Address = address->GetAddress();
    s.Port = settings.Port;
    s.Request = RequestDatagram(name);
    AvailabilityProbeSend();
}

int32_t AvailabilityProbe::Poll()
{
    AvailabilityProbeState& s = AvailabilityProbeModule();
    // A finished probe keeps its answer (an unavailable service stays so); one that could not send
    // counts as available.
    if (s.Socket == nullptr)
        return s.Status != kAvailabilityUnknown ? s.Status : AvailabilityProbeFinish(kAvailabilityAvailable);
    for (;;) {
        uint32_t length = 0;
        XIp4Address* sender = nullptr;
        if (s.Socket->GetPacketLength(&length) != S_OK || s.Socket->GetPacketSender(&sender) != S_OK ||
            sender == nullptr)
            break;
        // A packet from elsewhere is still read below, which takes it off the socket, and the loop
        // goes on to the next one.
        const bool fromProbed = sender->GetAddress() == s.Address && sender->GetPort() == s.Port;
        uint8_t answer[kMaxAnswer] = {};
        uint32_t read = 0;
        (void)s.Socket->ReadPacket(answer, sizeof(answer), &read);
        if (!fromProbed || read < 7 || answer[0] != 0xFE || answer[1] != 0xFD || answer[2] != 0x09)
            continue;
        const uint32_t value =
            uint32_t(answer[3]) << 24 | uint32_t(answer[4]) << 16 | uint32_t(answer[5]) << 8 | answer[6];
        // The lowest bit is tested first: a value of 3 means unavailable, 2 temporarily
        // unavailable, and 4 available, since the other bits are not looked at.
        if ((value & 1) != 0)
            return AvailabilityProbeFinish(kAvailabilityUnavailable);
        if ((value & 2) != 0)
            return AvailabilityProbeFinish(kAvailabilityTemporarilyUnavailable);
        return AvailabilityProbeFinish(kAvailabilityAvailable);
    }
    // Exactly 2000 ms still waits; the resend, and later the giving up, come with the first poll
    // after that.
    if (AvailabilityProbeNow() - s.SentAt <= kResendAfterMs)
        return kAvailabilityUnknown;
    if (s.Resends == 0) {
        s.Resends = 1;
        AvailabilityProbeSend();
        return kAvailabilityUnknown;
    }
    return AvailabilityProbeFinish(kAvailabilityAvailable);
}

int32_t AvailabilityProbe::Status()
{
    return AvailabilityProbeModule().Status;
}

void AvailabilityProbe::Reset()
{
    AvailabilityProbeState& s = AvailabilityProbeModule();
    s = AvailabilityProbeState{};
}
