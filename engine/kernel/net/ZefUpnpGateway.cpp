/*
 * Finds the local internet gateway over UPnP and sends port-mapping actions to it. Discover sends
 * a search datagram; Think then takes in the answers, fetches the description the router points
 * to, picks out its WAN connection service and ends in Ready. From there SendAction posts one SOAP
 * body at a time, and Think returns to Ready when it is done. The description and the actions
 * share one HTTP client, so they cannot overlap. Both the description and the control address must
 * be on the host that answered the search.
 */
#include "engine/kernel/net/ZefUpnpGateway.h"

#include "engine/kernel/net/XUdpPacketPort.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/system/ZefTimer.h"
#include "engine/runtime/text/ZefHtmlEscape.h"

#include <cstring>
#include <vector>

namespace {

// This cap is used twice, as the limit for the download and as the largest text the description
// parser accepts, so the two stay in step.
constexpr size_t kUpnpMaxDescription = 65536;
constexpr size_t kUpnpMaxActionAnswer = 16384;
constexpr size_t kUpnpMaxText = 1024;
constexpr size_t kUpnpMaxDepth = 32;
constexpr const char* kUpnpSearchTarget = "urn:schemas-upnp-org:device:InternetGatewayDevice:1";

void UpnpLog(const std::string& line)
{
    *ZefGetLogStream(kZefLogEngineSet, kZefLogInformation) << line.c_str();
}

char UpnpLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Tests only the beginning, so a caller that needs the exact word must compare the length too.
bool UpnpStartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (text.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (UpnpLower(text[i]) != UpnpLower(prefix[i]))
            return false;
    return true;
}

std::string UpnpTrim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t' || text[first] == '\r' || text[first] == '\n'))
        ++first;
    while (last > first &&
           (text[last - 1] == ' ' || text[last - 1] == '\t' || text[last - 1] == '\r' || text[last - 1] == '\n'))
        --last;
    return text.substr(first, last - first);
}

// The five named entities; false for any other.
bool UpnpDecodeEntities(const std::string& text, std::string* out)
{
    static const struct
    {
        const char* Name;
        char Value;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    // One pass from left to right, and decoded characters are not looked at again: "&amp;lt;"
    // gives "&lt;", not "<". Numeric references and a lone ampersand count as unknown. On false
    // the output may hold the part decoded so far.
    out->clear();
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out->push_back(text[i++]);
            continue;
        }
        bool known = false;
        for (const auto& entity : kEntities) {
            const size_t n = std::strlen(entity.Name);
            if (text.compare(i, n, entity.Name) == 0) {
                out->push_back(entity.Value);
                i += n;
                known = true;
                break;
            }
        }
        if (!known)
            return false;
    }
    return true;
}

// An element's name without its namespace prefix.
std::string UpnpLocalName(const std::string& tag)
{
    // The name ends at a blank, a line break or a slash, which cuts off attributes and the mark of
    // an empty element: "u:service id=\"1\"" gives "service", and "icon/" gives "icon".
    size_t end = 0;
    while (end < tag.size() && tag[end] != ' ' && tag[end] != '\t' && tag[end] != '\r' && tag[end] != '\n' &&
           tag[end] != '/')
        ++end;
    const std::string name = tag.substr(0, end);
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The closing colon in each pattern leaves the version open, so ":service:WANIPConnection:2"
// matches as well as version 1.
bool UpnpIsConnectionService(const std::string& type)
{
    return type.find(":service:WANIPConnection:") != std::string::npos ||
           type.find(":service:WANPPPConnection:") != std::string::npos;
}

// The control URL made absolute against the base; empty when either does not parse.
std::string UpnpAbsoluteUrl(const std::string& base, const std::string& relative)
{
    ZefHttpUrl url;
    if (UpnpStartsWithNoCase(relative, "http://"))
        return ZefParseHttpUrl(relative, &url) ? relative : std::string();
    // A relative address with "://" in it names some other scheme, such as https, which the HTTP
    // client cannot fetch.
    if (!ZefParseHttpUrl(base, &url) || relative.empty() || relative.find("://") != std::string::npos)
        return std::string();
    std::string path;
    if (relative[0] == '/') {
        path = relative;
    } else {
        const size_t slash = url.Path.rfind('/');
        path = url.Path.substr(0, slash == std::string::npos ? 0 : slash + 1) + relative;
        if (path.empty() || path[0] != '/')
            path = "/" + path;
    }
    const std::string absolute = "http://" + url.Host + ":" + std::to_string(url.Port) + path;
    // The joined text is parsed once more, because the relative part has not been checked yet and
    // may hold blanks or make the whole too long.
    return ZefParseHttpUrl(absolute, &url) ? absolute : std::string();
}

std::string UpnpDotted(uint32_t address)
{
    return std::to_string(address & 0xFF) + "." + std::to_string(address >> 8 & 0xFF) + "." +
           std::to_string(address >> 16 & 0xFF) + "." + std::to_string(address >> 24 & 0xFF);
}

} // namespace

std::string ZefUpnpSearchRequest(const char* host, uint16_t port)
{
    // MX lets a device delay its answer by up to two seconds, so the search wait should be longer
    // than that. The blank line at the end closes the request.
    return std::string("M-SEARCH * HTTP/1.1\r\nHOST: ") + (host != nullptr ? host : "") + ":" + std::to_string(port) +
           "\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: " + kUpnpSearchTarget + "\r\n\r\n";
}

// Accepts an answer only if it has a 200 status, a search target that fits a gateway, and a
// location that parses. The headers may come in any order, since the verdict falls after the loop,
// and of a repeated header the last one counts. The location is written only on success.
bool ZefParseUpnpSearchAnswer(const char* bytes, size_t size, std::string* location)
{
    if (bytes == nullptr || size == 0 || size > XUdpPacketPort::kMaxDatagram)
        return false;
    const std::string text(bytes, size);
    if (text.find('\0') != std::string::npos)
        return false;
    std::string found;
    bool gateway = false;
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (first) {
            first = false;
            if (!UpnpStartsWithNoCase(line, "HTTP/1.1 200") && !UpnpStartsWithNoCase(line, "HTTP/1.0 200"))
                return false;
            continue;
        }
        if (line.empty())
            break;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            return false;
        const std::string name = UpnpTrim(line.substr(0, colon));
        const std::string value = UpnpTrim(line.substr(colon + 1));
        // Together with the length test the prefix test becomes an exact comparison that ignores
        // case.
        if (name.size() == 8 && UpnpStartsWithNoCase(name, "LOCATION"))
            found = value;
        else if (name.size() == 2 && UpnpStartsWithNoCase(name, "ST"))
            gateway =
                value.find(":device:InternetGatewayDevice:") != std::string::npos || UpnpIsConnectionService(value);
    }
    ZefHttpUrl url;
    if (!gateway || found.empty() || found.size() > 512 || !ZefParseHttpUrl(found, &url))
        return false;
    if (location != nullptr)
        *location = found;
    return true;
}

// Walks the XML once with a stack of open element names and the text gathered since the last tag.
// An element's value is taken when it closes, and the first complete WAN connection service wins.
// Elements out of balance, too deep or cut short refuse the whole document. The outputs are
// written only on success.
bool ZefFindUpnpControlUrl(const char* xml, size_t size, const std::string& descriptionUrl, std::string* serviceType,
                           std::string* controlUrl)
{
    if (xml == nullptr || size == 0 || size > kUpnpMaxDescription)
        return false;
    const std::string text(xml, size);
    std::vector<std::string> open;
    std::string chars;
    std::string urlBase;
    std::string type;
    std::string control;
    std::string foundType;
    std::string foundControl;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            const size_t next = text.find('<', i);
            const size_t end = next == std::string::npos ? text.size() : next;
            if (chars.size() + (end - i) <= kUpnpMaxText)
                chars.append(text, i, end - i);
            else
                chars.clear(); // longer than any name or address read here
            i = end;
            continue;
        }
        // Comments and CDATA sections are handled before the search for a closing bracket, because
        // they may hold brackets of their own that are not tags.
        if (text.compare(i, 4, "<!--") == 0) {
            const size_t end = text.find("-->", i + 4);
            if (end == std::string::npos)
                return false;
            i = end + 3;
            continue;
        }
        if (text.compare(i, 9, "<![CDATA[") == 0) {
            const size_t end = text.find("]]>", i + 9);
            if (end == std::string::npos)
                return false;
            i = end + 3;
            continue;
        }
        const size_t close = text.find('>', i);
        if (close == std::string::npos)
            return false;
        const std::string tag = text.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tag.empty())
            return false;
        if (tag[0] == '?' || tag[0] == '!')
            continue; // declarations and processing instructions
        if (tag[0] == '/') {
            const std::string name = UpnpLocalName(tag.substr(1));
            // Names are compared without their prefixes, and each closing tag must match the
            // element opened last.
            if (open.empty() || open.back() != name)
                return false;
            open.pop_back();
            const std::string parent = open.empty() ? std::string() : open.back();
            std::string value;
            // The text of every closing element is decoded, not just of those used below, so an
            // unknown entity in an unrelated element also refuses the document.
            if (!UpnpDecodeEntities(UpnpTrim(chars), &value))
                return false;
            // The element has already been popped, so a stack of one means URLBase sits directly
            // under the root. The tests on the parent likewise take a type or control address only
            // when it is a direct child of a service.
            if (name == "URLBase" && open.size() == 1)
                urlBase = value;
            else if (name == "serviceType" && parent == "service")
                type = value;
            else if (name == "controlURL" && parent == "service")
                control = value;
            else if (name == "service" && foundControl.empty() && UpnpIsConnectionService(type) && !control.empty()) {
                foundType = type;
                foundControl = control;
            }
            chars.clear();
            continue;
        }
        const std::string name = UpnpLocalName(tag);
        if (name.empty())
            return false;
        // Text in front of a child element belongs to the parent and must not run into the child's
        // value.
        chars.clear();
        // An empty element has no closing tag, so it must not go on the stack.
        if (tag.back() == '/')
            continue;
        if (open.size() >= kUpnpMaxDepth)
            return false;
        open.push_back(name);
        // Each service starts with blank fields. Otherwise one without a control address would
        // inherit that of the service before it.
        if (name == "service")
            type.clear(), control.clear();
    }
    if (!open.empty() || foundControl.empty())
        return false;
    // A URLBase in the document takes precedence. Without one, a relative control address is
    // resolved against the address the description came from.
    const std::string absolute = UpnpAbsoluteUrl(urlBase.empty() ? descriptionUrl : urlBase, foundControl);
    if (absolute.empty())
        return false;
    if (serviceType != nullptr)
        *serviceType = foundType;
    if (controlUrl != nullptr)
        *controlUrl = absolute;
    return true;
}

// The texts are escaped because they are placed inside XML. The empty remote host stands for any
// sender, and the lease of 0 asks for a mapping without a set expiry, which then has to be removed
// with ZefUpnpDeleteMappingBody.
std::string ZefUpnpAddMappingBody(const std::string& serviceType, uint16_t externalPort, const char* protocol,
                                  uint16_t internalPort, const std::string& client, const std::string& description)
{
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:AddPortMapping xmlns:u=\"" +
           ZefHtmlEscape(serviceType) + "\"><NewRemoteHost></NewRemoteHost><NewExternalPort>" +
           std::to_string(externalPort) + "</NewExternalPort><NewProtocol>" + ZefHtmlEscape(protocol) +
           "</NewProtocol><NewInternalPort>" + std::to_string(internalPort) + "</NewInternalPort><NewInternalClient>" +
           ZefHtmlEscape(client) + "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>" +
           ZefHtmlEscape(description) +
           "</NewPortMappingDescription><NewLeaseDuration>0</NewLeaseDuration></u:AddPortMapping></s:Body>"
           "</s:Envelope>\r\n";
}

// A router identifies a mapping by remote host, external port and protocol, so these must be the
// same as when it was added.
std::string ZefUpnpDeleteMappingBody(const std::string& serviceType, uint16_t externalPort, const char* protocol)
{
    return "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:DeletePortMapping xmlns:u=\"" +
           ZefHtmlEscape(serviceType) + "\"><NewRemoteHost></NewRemoteHost><NewExternalPort>" +
           std::to_string(externalPort) + "</NewExternalPort><NewProtocol>" + ZefHtmlEscape(protocol) +
           "</NewProtocol></u:DeletePortMapping></s:Body></s:Envelope>\r\n";
}

// The HTTP client gets the same clock, so the search deadline and the request deadlines run on one
// time.
ZefUpnpGateway::ZefUpnpGateway(const ZefUpnpSettings& settings) : m_Settings(settings), m_Http(settings.Clock) {}

ZefUpnpGateway::~ZefUpnpGateway() = default;

int64_t ZefUpnpGateway::Now() const
{
    return m_Settings.Clock != nullptr ? m_Settings.Clock() : ZefGetTimeMs();
}

// Gives up the search socket and any request before entering Failed. Think does nothing in that
// state; Discover can start over from it.
void ZefUpnpGateway::Fail(const char* why)
{
    UpnpLog(std::string("UPnP: ") + why + "\n");
    m_Port.Reset();
    m_Http.Stop();
    m_State = State::Failed;
}

// May be called in any state: a request under way is dropped and the search gets a new port. On
// false the state is Failed.
bool ZefUpnpGateway::Discover()
{
    m_Http.Stop();
    m_Port = XUdpPacketPort::Create();
    ZefPtr<XIp4Address> any;
    any = XIp4Address::Create();
    ZefPtr<XIp4Address> target;
    target = XIp4Address::Create();
    const std::string& where = m_Settings.SearchAddress;
    // The search address is a dotted address (a setting), never a name to resolve.
    if (!m_Port || !any || !target || where.empty() || where[0] < '0' || where[0] > '9' ||
        where.find(':') != std::string::npos || ZefFailed(target->SetString(m_Settings.SearchAddress.c_str())) ||
        ZefFailed(m_Port->Listen(any.Get()))) {
        Fail("the search could not start");
        return false;
    }
    // Parsing the text gave the address; this keeps it and puts in the configured port. The port
    // was already listening before the send below, since answers are queued only while it listens.
    target->Set(target->GetAddress(), m_Settings.SearchPort);
    const std::string search = ZefUpnpSearchRequest(m_Settings.SearchAddress.c_str(), m_Settings.SearchPort);
    (void)m_Port->Send(search.data(), uint32_t(search.size()), target.Get()); // a lost datagram ends in no answer
    m_SearchDeadline = Now() + int64_t(m_Settings.SearchWaitMs);
    m_State = State::Searching;
    return true;
}

void ZefUpnpGateway::ThinkSearch()
{
    uint32_t length = 0;
    // Each length query takes in at most one waiting datagram, so the loop goes on until none is
    // left or one answer is accepted. Unfit answers are passed over and do not end the search.
    while (m_Port && ZefSucceeded(m_Port->GetPacketLength(&length)) && length != 0) {
        XIp4Address* sender = nullptr;
        uint32_t from = 0;
        // The sender belongs to the first datagram in the queue, so it has to be asked for before
        // ReadPacket takes that datagram. Only the address is kept, since no reference was added
        // to the object.
        if (m_Port->GetPacketSender(&sender) == S_OK && sender != nullptr)
            from = sender->GetAddress();
        char bytes[XUdpPacketPort::kMaxDatagram];
        uint32_t read = 0;
        if (ZefFailed(m_Port->ReadPacket(bytes, sizeof bytes, &read)))
            break;
        std::string location;
        ZefHttpUrl url;
        if (!ZefParseUpnpSearchAnswer(bytes, read, &location) || !ZefParseHttpUrl(location, &url))
            continue;
        // Only the router that answered is asked for its description.
        if (url.Host != UpnpDotted(from)) {
            UpnpLog("UPnP: ignored an answer whose description is on another host\n");
            continue;
        }
        // The first fitting answer decides. Closing the port here means later answers from other
        // devices are no longer looked at.
        m_Port.Reset();
        m_DescriptionUrl = location;
        m_GatewayAddress = from;
        ZefHttpRequest request;
        request.Url = location;
        request.TimeoutMs = m_Settings.RequestTimeoutMs;
        request.MaxBody = kUpnpMaxDescription;
        if (!m_Http.Start(request)) {
            Fail("the router's description could not be asked for");
            return;
        }
        m_State = State::Describing;
        return;
    }
    // The deadline is tested after the queue, so an answer that was already waiting still counts
    // when Think is called late.
    if (Now() - m_SearchDeadline >= 0)
        Fail("no internet gateway answered the search");
}

void ZefUpnpGateway::ThinkDescribe()
{
    const ZefHttpOutcome outcome = m_Http.Think();
    if (outcome == ZefHttpOutcome::Pending)
        return;
    if (outcome != ZefHttpOutcome::Ok) {
        Fail("the router's description could not be fetched");
        return;
    }
    std::string type;
    std::string control;
    ZefHttpUrl url;
    const std::string& body = m_Http.GetBody();
    if (!ZefFindUpnpControlUrl(body.data(), body.size(), m_DescriptionUrl, &type, &control) ||
        !ZefParseHttpUrl(control, &url)) {
        Fail("the router's description names no WAN connection service");
        return;
    }
    // The control address or the URLBase in the description could name any host. This keeps the
    // later actions on the router that answered.
    if (url.Host != UpnpDotted(m_GatewayAddress)) {
        Fail("the router's control address is on another host");
        return;
    }
    m_ServiceType = type;
    m_ControlUrl = control;
    // This has to be read now, because the next Start sets the client's local address back to 0.
    // It is the address of the interface that reaches the router.
    m_LocalAddress = m_Http.GetLocalAddress();
    m_State = State::Ready;
}

// Starts an action only in Ready, so a second one is refused while the first is under way. The
// action name must be the one used in the body. If the request cannot start, the state stays Ready
// and another try is possible.
bool ZefUpnpGateway::SendAction(const char* action, const std::string& body)
{
    if (m_State != State::Ready || action == nullptr)
        return false;
    ZefHttpRequest request;
    request.Method = "POST";
    request.Url = m_ControlUrl;
    // The SOAPAction value is the service type, a hash sign and the action, all in quotes, for
    // example ending in "WANIPConnection:1#AddPortMapping\"".
    request.Headers = {{"Content-Type", "text/xml; charset=\"utf-8\""},
                       {"SOAPAction", "\"" + m_ServiceType + "#" + action + "\""}};
    request.Body = body;
    request.TimeoutMs = m_Settings.RequestTimeoutMs;
    request.MaxBody = kUpnpMaxActionAnswer;
    m_ActionOutcome = ZefHttpOutcome::Pending;
    m_ActionStatus = 0;
    if (!m_Http.Start(request)) {
        m_ActionOutcome = ZefHttpOutcome::Failed;
        return false;
    }
    m_State = State::Sending;
    return true;
}

void ZefUpnpGateway::ThinkAction()
{
    const ZefHttpOutcome outcome = m_Http.Think();
    if (outcome == ZefHttpOutcome::Pending)
        return;
    // A refused or failed action returns to Ready as well, because the router is still known. The
    // outcome and status tell the owner what happened; the status is 0 when no answer came.
    m_ActionOutcome = outcome;
    m_ActionStatus = m_Http.GetStatus();
    m_State = State::Ready;
}

// Runs the step of the current state once. In the remaining states nothing is under way, and the
// call only reports the state.
ZefUpnpGateway::State ZefUpnpGateway::Think()
{
    switch (m_State) {
    case State::Searching:
        ThinkSearch();
        break;
    case State::Describing:
        ThinkDescribe();
        break;
    case State::Sending:
        ThinkAction();
        break;
    default:
        break;
    }
    return m_State;
}

// Blocks the calling thread until nothing is under way or the time is up. It measures with the
// engine's timer even if the settings bring their own clock, because it really sleeps. Think runs
// at least once, even for a time-out of 0. Running out of time cancels nothing: the state is
// returned as it stands, and later Think calls can carry on.
ZefUpnpGateway::State ZefUpnpGateway::Settle(uint32_t timeoutMs)
{
    const int64_t deadline = ZefGetTimeMs() + int64_t(timeoutMs);
    while (Think() == State::Searching || m_State == State::Describing || m_State == State::Sending) {
        if (ZefGetTimeMs() - deadline >= 0)
            break;
        ZefSleepMilliseconds(2);
    }
    return m_State;
}
