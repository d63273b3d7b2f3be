/*
 * Keeps a queue of port mapping requests and hands them to the gateway one at a time. Open starts
 * the search, AddMapping and RemoveMapping queue work, and SendNext sends the front request once
 * the gateway is ready. Think collects the answer, updates the list of mapped ports and sends the
 * next request. m_Sending says that m_Current is still unanswered; m_Dead, once set, is not
 * cleared, so a failed mapper stays out of use.
 */
#include "code/brantle/net/game/UPnPPortMapper.h"

#include "code/brantle/net/game/NetBrowserSupport.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>

UPnPPortMapper::UPnPPortMapper(const ZefUpnpSettings& settings) : m_Gateway(std::make_unique<ZefUpnpGateway>(settings))
{
    m_Address = XIp4Address::Create();
}

UPnPPortMapper::~UPnPPortMapper() = default;

// The null for any other number doubles as the validity test in AddMapping and RemoveMapping.
const char* UPnPPortMapper::ProtocolText(int32_t protocol)
{
    return protocol == kProtocolTcp ? "TCP" : protocol == kProtocolUdp ? "UDP" : nullptr;
}

bool UPnPPortMapper::IsRouterKnown() const
{
    // Sending counts as known too, since Close would otherwise stop waiting while a request is
    // under way.
    const ZefUpnpGateway::State state = m_Gateway->GetState();
    return state == ZefUpnpGateway::State::Ready || state == ZefUpnpGateway::State::Sending;
}

ZefResult UPnPPortMapper::Open()
{
    if (!m_Address || !m_Gateway->Discover()) {
        m_Dead = true;
        return S_FALSE;
    }
    return S_OK;
}

ZefResult UPnPPortMapper::AddMapping(const char* description, int32_t protocol, uint16_t internalPort,
                                     uint16_t externalPort)
{
    if (ProtocolText(protocol) == nullptr || m_Dead || m_Gateway->GetState() == ZefUpnpGateway::State::Idle)
        return S_FALSE;
    Pending add;
    add.Port = Mapping{protocol, externalPort};
    add.InternalPort = internalPort;
    add.Description = description != nullptr ? description : "";
    m_Pending.push_back(add);
    SendNext();
    // S_OK means queued, not mapped: the port joins m_Mapped only when Think sees the router's
    // agreement.
    return S_OK;
}

ZefResult UPnPPortMapper::RemoveMapping(int32_t protocol, uint16_t externalPort)
{
    if (ProtocolText(protocol) == nullptr)
        return S_FALSE;
    const auto mapped = std::find_if(m_Mapped.begin(), m_Mapped.end(), [&](const Mapping& m) {
        return m.Protocol == protocol && m.ExternalPort == externalPort;
    });
    // An add already under way may still succeed, so it is treated like a mapped port and its
    // removal is queued behind it. An add still in the queue is simply taken out.
    if (mapped == m_Mapped.end() && !(m_Sending && m_Current.Add && m_Current.Port.Protocol == protocol &&
                                      m_Current.Port.ExternalPort == externalPort)) {
        // Never made (or still waiting for the router): nothing to remove at the router.
        std::erase_if(m_Pending, [&](const Pending& p) {
            return p.Add && p.Port.Protocol == protocol && p.Port.ExternalPort == externalPort;
        });
        return S_FALSE;
    }
    // A port stays in m_Mapped until its removal is answered, so a second call, such as the one
    // from Close, can find it again. The removal already queued or under way then serves both.
    const bool asked = std::any_of(m_Pending.begin(), m_Pending.end(), [&](const Pending& p) {
        return !p.Add && p.Port.Protocol == protocol && p.Port.ExternalPort == externalPort;
    });
    if (asked || (m_Sending && !m_Current.Add && m_Current.Port.Protocol == protocol &&
                  m_Current.Port.ExternalPort == externalPort))
        return S_OK;
    Pending remove;
    remove.Add = false;
    remove.Port = Mapping{protocol, externalPort};
    m_Pending.push_back(remove);
    SendNext();
    return S_OK;
}

void UPnPPortMapper::SendNext()
{
    if (m_Sending || m_Pending.empty() || m_Gateway->GetState() != ZefUpnpGateway::State::Ready)
        return;
    // The request is copied out before its queue entry goes, because Think needs its port and kind
    // when the answer comes.
    m_Current = m_Pending.front();
    m_Pending.erase(m_Pending.begin());
    const uint32_t local = m_Gateway->GetLocalAddress();
    m_Address->Set(local, 0);
    const std::string& type = m_Gateway->GetServiceType();
    const char* protocol = ProtocolText(m_Current.Port.Protocol);
    const bool sent =
        m_Current.Add ? m_Gateway->SendAction("AddPortMapping",
                                              ZefUpnpAddMappingBody(type, m_Current.Port.ExternalPort, protocol,
                                                                    m_Current.InternalPort, NetBrowserDotted(local),
                                                                    m_Current.Description))
                      : m_Gateway->SendAction("DeletePortMapping",
                                              ZefUpnpDeleteMappingBody(type, m_Current.Port.ExternalPort, protocol));
    if (!sent) {
        NetBrowserLog("UPnP: the port mapping request could not be sent\r\n");
        m_Dead = true;
        return;
    }
    m_Sending = true;
}

bool UPnPPortMapper::Think()
{
    if (m_Dead)
        return false;
    const ZefUpnpGateway::State state = m_Gateway->Think();
    if (state == ZefUpnpGateway::State::Failed) {
        m_Dead = true;
        return false;
    }
    // Still searching or awaiting an answer: true tells the owner to keep calling.
    if (state != ZefUpnpGateway::State::Ready)
        return true;
    if (m_Sending) {
        // Ready while m_Sending is set means the request has ended. The flag must be cleared
        // before SendNext, which does nothing while it is set.
        m_Sending = false;
        const bool done = m_Gateway->GetActionOutcome() == ZefHttpOutcome::Ok;
        const std::string port = std::to_string(m_Current.Port.ExternalPort);
        if (m_Current.Add) {
            if (!done) {
                NetBrowserLog("UPnP: the router refused to map port " + port + "\r\n");
                m_Dead = true;
                return false;
            }
            NetBrowserLog("UPnP: port " + port + " is mapped to this machine\r\n");
            m_Mapped.push_back(m_Current.Port);
        } else {
            // Whatever the router answers, the mapping is not ours to remove again.
            std::erase_if(m_Mapped, [&](const Mapping& m) {
                return m.Protocol == m_Current.Port.Protocol && m.ExternalPort == m_Current.Port.ExternalPort;
            });
        }
    }
    SendNext();
    // SendNext may just have failed and set m_Dead, so the flag is read again here.
    return !m_Dead;
}

void UPnPPortMapper::Close()
{
    // Adds not yet sent are dropped first, so that closing opens no further ports.
    m_Pending.erase(std::remove_if(m_Pending.begin(), m_Pending.end(), [](const Pending& p) { return p.Add; }),
                    m_Pending.end());
    const std::vector<Mapping> mapped = m_Mapped;
    for (const Mapping& m : mapped)
        (void)RemoveMapping(m.Protocol, m.ExternalPort); // S_FALSE only for one never made
    // Only a router already known is waited for; a search under way has mapped nothing.
    const int64_t deadline = ZefGetTimeMs() + kCloseWaitMs;
    // One deadline covers all the removals together: if the first takes 1500 of the 2000 ms, the
    // rest share 500.
    while (!m_Dead && (m_Sending || !m_Pending.empty()) && IsRouterKnown()) {
        const int64_t left = deadline - ZefGetTimeMs();
        // Tested before the cast below, where a negative remainder would become a huge unsigned
        // wait.
        if (left <= 0)
            break;
        (void)m_Gateway->Settle(uint32_t(left));
        if (!Think())
            break;
    }
    m_Pending.clear();
}
