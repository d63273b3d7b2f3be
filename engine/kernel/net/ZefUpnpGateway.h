#pragma once
// The internet gateway of the local network as UPnP reaches it: a search datagram (SSDP
// M-SEARCH) finds the router, its device description names the control address of its WAN
// connection service, and SOAP requests to that address add and delete port mappings.
// Driven by Think from the owner's update, never waiting (apart from Settle, for shut-down).
// Everything the network sends is outside input: answers are size-capped, a description or
// answer that does not parse is a failure, the description must come from the router that
// answered the search and the control address must be on that router.
#include "engine/kernel/net/ZefHttpClient.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>
#include <string>

class XUdpPacketPort;

// The search for an internet gateway device, as sent to the discovery address.
std::string ZefUpnpSearchRequest(const char* host, uint16_t port);
// Reads an answer to the search: true with its LOCATION when it is an "HTTP/1.1 200" answer whose
// search target (ST) names an internet gateway device.
bool ZefParseUpnpSearchAnswer(const char* bytes, size_t size, std::string* location);
// The first WANIPConnection or WANPPPConnection service of a device description: its type and its
// control URL made absolute (against the description's URLBase, else the description's own
// address). False when there is none, the text is not well-formed enough to read, or the URL
// does not parse.
bool ZefFindUpnpControlUrl(const char* xml, size_t size, const std::string& descriptionUrl, std::string* serviceType,
                           std::string* controlUrl);
// The SOAP body of AddPortMapping and DeletePortMapping (texts are escaped for XML).
std::string ZefUpnpAddMappingBody(const std::string& serviceType, uint16_t externalPort, const char* protocol,
                                  uint16_t internalPort, const std::string& client, const std::string& description);
std::string ZefUpnpDeleteMappingBody(const std::string& serviceType, uint16_t externalPort, const char* protocol);

struct ZefUpnpSettings
{
    // Where the search goes: the standard multicast group and port.
    std::string SearchAddress = "239.255.255.250";
    uint16_t SearchPort = 1900;
    // How long the search waits for an answer.
    uint32_t SearchWaitMs = 3000;
    // The time-out of each HTTP request to the router.
    uint32_t RequestTimeoutMs = 5000;
    ZefHttpClient::Clock Clock = nullptr;
};

class ZefUpnpGateway
{
public:
    enum class State
    {
        Idle,
        Searching,
        Describing,
        Ready,   // the control address is known; a request may be sent
        Sending, // a request is under way
        Failed,  // no router, or it answered what cannot be used
    };

    explicit ZefUpnpGateway(const ZefUpnpSettings& settings);
    ~ZefUpnpGateway();
    ZefUpnpGateway(const ZefUpnpGateway&) = delete;
    ZefUpnpGateway& operator=(const ZefUpnpGateway&) = delete;

    // Sends the search; false (Failed) when the datagram could not go out.
    bool Discover();
    // Sends one SOAP action (name, body) to the control address; only when Ready.
    bool SendAction(const char* action, const std::string& body);
    // One step; answers the state. A finished action leaves Ready with its result below.
    State Think();
    // Thinks until the state is neither Searching, Describing nor Sending, or the time is up
    // (sleeping a little between steps); for shut-down, where no update follows.
    State Settle(uint32_t timeoutMs);

    State GetState() const { return m_State; }
    const std::string& GetServiceType() const { return m_ServiceType; }
    const std::string& GetControlUrl() const { return m_ControlUrl; }
    // This machine's address on the router's network (known once Ready).
    uint32_t GetLocalAddress() const { return m_LocalAddress; }
    // The last action's outcome and status (Idle before any).
    ZefHttpOutcome GetActionOutcome() const { return m_ActionOutcome; }
    int GetActionStatus() const { return m_ActionStatus; }

private:
    int64_t Now() const;
    void ThinkSearch();
    void ThinkDescribe();
    void ThinkAction();
    void Fail(const char* why);

    ZefUpnpSettings m_Settings;
    State m_State = State::Idle;
    ZefPtr<XUdpPacketPort> m_Port;
    ZefHttpClient m_Http;
    int64_t m_SearchDeadline = 0;
    std::string m_DescriptionUrl;
    std::string m_ServiceType;
    std::string m_ControlUrl;
    uint32_t m_GatewayAddress = 0;
    uint32_t m_LocalAddress = 0;
    ZefHttpOutcome m_ActionOutcome = ZefHttpOutcome::Idle;
    int m_ActionStatus = 0;
};
