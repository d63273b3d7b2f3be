#pragma once
// The port mapping the internet lobby opens on the local router when "/ENABLEPORTFORWARDING" is
// given, so that guests can reach a game hosted behind it. The router is found and spoken to
// over UPnP (ZefUpnpGateway) without waiting: Open starts the search, mappings asked for before
// the router is known wait for it, and the owner's update drives Think. A router that is not
// there, or that refuses a mapping, ends the mapper (Think answers false) and play goes on
// without it. Close removes what was mapped, waiting a bounded time, since no update follows.
#include "engine/kernel/net/XIp4Address.h"
#include "engine/kernel/net/ZefUpnpGateway.h"
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UPnPPortMapper
{
public:
    static constexpr int32_t kProtocolTcp = 6;
    static constexpr int32_t kProtocolUdp = 17;
    // How long Close waits for the router at most.
    static constexpr uint32_t kCloseWaitMs = 2000;

    explicit UPnPPortMapper(const ZefUpnpSettings& settings);
    ~UPnPPortMapper();

    // S_OK when the search for a router has started, S_FALSE when it could not.
    ZefResult Open();
    // Maps the external port to the internal port of this machine (at once when the router is
    // known, else when it is found). S_FALSE for a protocol other than TCP or UDP, or without a
    // router to ask.
    ZefResult AddMapping(const char* description, int32_t protocol, uint16_t internalPort, uint16_t externalPort);
    // S_FALSE for another protocol, or when that mapping was never made.
    ZefResult RemoveMapping(int32_t protocol, uint16_t externalPort);
    // One step; false once the mapper is of no more use (no router, or a mapping was refused).
    bool Think();
    // Removes every mapping made, waiting at most kCloseWaitMs.
    void Close();

    bool IsRouterKnown() const;
    // This machine's address on the router's network (0.0.0.0 until the router is known).
    const XIp4Address* GetAddress() const { return m_Address.Get(); }
    // The external ports (with their protocol) mapped now.
    struct Mapping
    {
        int32_t Protocol = 0;
        uint16_t ExternalPort = 0;
    };
    const std::vector<Mapping>& GetMappings() const { return m_Mapped; }

private:
    struct Pending
    {
        bool Add = true;
        Mapping Port;
        uint16_t InternalPort = 0;
        std::string Description;
    };
    static const char* ProtocolText(int32_t protocol);
    void SendNext();

    std::unique_ptr<ZefUpnpGateway> m_Gateway;
    ZefPtr<XIp4Address> m_Address;
    std::vector<Pending> m_Pending;
    // The request under way (valid while m_Sending).
    Pending m_Current;
    bool m_Sending = false;
    bool m_Dead = false;
    std::vector<Mapping> m_Mapped;
};
