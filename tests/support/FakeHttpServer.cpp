/*
 * Serves canned HTTP pages and UPnP search answers over loopback sockets, with all progress made
 * inside Pump, so a test has to keep calling it while its client waits. Each connection gathers
 * bytes across calls until one whole request is there, which is then recorded, answered and
 * closed. The gateway adds a UDP socket for searches; its answer points the client to the
 * description on the inner HTTP server, where the control requests arrive as well.
 */
#include "tests/support/FakeHttpServer.h"

#include "engine/platform/net/PlatSocket.h"

#include <cstdlib>

namespace {
constexpr uint32_t kFakeLoopback = 0x0100007Fu;

const char* FakeReason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    case 410:
        return "Gone";
    case 500:
        return "Internal Server Error";
    default:
        return "Other";
    }
}

// The length a request's head announces for its body.
size_t FakeContentLength(const std::string& head)
{
    // The search is case-sensitive, so just these three spellings count. strtoul skips the blank
    // after the colon and stops at the line end: "Content-Length: 12" gives 12.
    for (const char* name : {"Content-Length:", "content-length:", "CONTENT-LENGTH:"}) {
        const size_t at = head.find(name);
        if (at != std::string::npos)
            return size_t(std::strtoul(head.c_str() + at + std::string(name).size(), nullptr, 10));
    }
    return 0;
}
} // namespace

FakeHttpServer::FakeHttpServer()
{
    m_Listen = PlatSocketCreateTcp();
    // Port 0 lets the system pick a free one, which is read back below. If a step fails, m_Port
    // stays 0, which a test can check through GetPort.
    if (m_Listen == kPlatNoSocket || !PlatSocketBind(m_Listen, kFakeLoopback, 0) || !PlatSocketListen(m_Listen, 8) ||
        !PlatSocketSetNonBlocking(m_Listen))
        return;
    m_Port = PlatSocketLocalPort(m_Listen);
}

FakeHttpServer::~FakeHttpServer()
{
    for (Connection& c : m_Connections)
        PlatSocketClose(c.Socket);
    PlatSocketClose(m_Listen);
}

std::string FakeHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

void FakeHttpServer::Answer(Connection* connection, const Request& request)
{
    std::string out;
    const auto found = m_Pages.find(request.Path);
    if (found == m_Pages.end()) {
        out = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    } else if (!found->second.Raw.empty()) {
        // Raw wins over Status and Body, which are then ignored.
        out = found->second.Raw;
    } else {
        const Page& page = found->second;
        out = "HTTP/1.0 " + std::to_string(page.Status) + " " + FakeReason(page.Status) +
              "\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.Body.size()) + "\r\n\r\n" +
              page.Body;
    }
    size_t sent = 0;
    // The socket is non-blocking, so a send may take part of the data or none. The limit on tries
    // keeps a client that never reads from holding the test's thread for good.
    for (int tries = 0; sent < out.size() && tries < 1000; ++tries) {
        const long n = PlatSocketSend(connection->Socket, out.data() + sent, out.size() - sent);
        if (n > 0)
            sent += size_t(n);
        else
            (void)PlatSocketPoll(connection->Socket, kPlatPollWrite, 10);
    }
    PlatSocketClose(connection->Socket);
    // Only marks the connection as finished. Pump is still looping over m_Connections when it
    // calls this, so the erasing waits until its loop is over.
    connection->Socket = kPlatNoSocket;
}

void FakeHttpServer::Pump()
{
    for (;;) {
        uint32_t address = 0;
        uint16_t port = 0;
        const PlatSocketHandle s = PlatSocketAccept(m_Listen, &address, &port);
        if (s == kPlatNoSocket)
            break;
        (void)PlatSocketSetNonBlocking(s);
        m_Connections.push_back(Connection{s, {}});
    }
    for (Connection& c : m_Connections) {
        if (c.Socket == kPlatNoSocket)
            continue;
        char bytes[4096];
        long n = 0;
        // Stops when nothing more is waiting. A partial request stays in c.In and is continued by
        // the next Pump.
        while ((n = PlatSocketReceive(c.Socket, bytes, sizeof bytes)) > 0)
            c.In.append(bytes, size_t(n));
        const size_t headEnd = c.In.find("\r\n\r\n");
        // A silent server still drains the socket, but the request is neither recorded nor
        // answered. If silence is switched off later, a complete request kept in c.In is handled
        // by the next Pump.
        if (headEnd == std::string::npos || m_Silent)
            continue;
        const std::string head = c.In.substr(0, headEnd + 4);
        const size_t length = FakeContentLength(head);
        if (c.In.size() < head.size() + length)
            continue;
        Request request;
        request.Head = head;
        request.Body = c.In.substr(head.size(), length);
        const size_t space = head.find(' ');
        // For "GET /desc.xml HTTP/1.0" the blanks are at 3 and 13, so the path is the 13 - 3 - 1 =
        // 9 characters from position 4.
        const size_t space2 = head.find(' ', space + 1);
        request.Method = head.substr(0, space);
        request.Path = head.substr(space + 1, space2 - space - 1);
        m_Requests.push_back(request);
        Answer(&c, request);
    }
    std::erase_if(m_Connections, [](const Connection& c) { return c.Socket == kPlatNoSocket; });
}

FakeUpnpGateway::FakeUpnpGateway()
{
    m_Udp = PlatSocketCreateUdp(false);
    if (m_Udp != kPlatNoSocket && PlatSocketBind(m_Udp, kFakeLoopback, 0) && PlatSocketSetNonBlocking(m_Udp))
        m_SearchPort = PlatSocketLocalPort(m_Udp);
    // m_Http is a member and so already has its port here, which the address in the answer needs.
    m_SearchAnswer = StandardSearchAnswer();
    m_Http.SetPage("/desc.xml", {200, Description(), {}});
    m_Http.SetPage(kControlPath, {200, "<?xml version=\"1.0\"?><s:Envelope/>", {}});
}

FakeUpnpGateway::~FakeUpnpGateway()
{
    PlatSocketClose(m_Udp);
}

std::string FakeUpnpGateway::StandardSearchAnswer() const
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=120\r\nST: "
           "urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\n"
           "USN: uuid:fake::urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nLOCATION: " +
           m_Http.Url("/desc.xml") + "\r\n\r\n";
}

// The WANIPConnection service lies two device levels below the root, after a Layer3Forwarding
// service with a control address of its own. A client that simply takes the first controlURL ends
// up at /ctl/L3F, and its requests do not show in Actions.
std::string FakeUpnpGateway::Description(const std::string& controlUrl)
{
    return "<?xml version=\"1.0\"?>\n<root xmlns=\"urn:schemas-upnp-org:device-1-0\">\n"
           "<specVersion><major>1</major><minor>0</minor></specVersion>\n<device>\n"
           "<deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1</deviceType>\n"
           "<serviceList><service><serviceType>urn:schemas-upnp-org:service:Layer3Forwarding:1</serviceType>"
           "<controlURL>/ctl/L3F</controlURL></service></serviceList>\n<deviceList><device>\n"
           "<deviceType>urn:schemas-upnp-org:device:WANDevice:1</deviceType><deviceList><device>"
           "<deviceType>urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList><service>\n"
           "<serviceType>urn:schemas-upnp-org:service:WANIPConnection:1</serviceType>\n"
           "<serviceId>urn:upnp-org:serviceId:WANIPConn1</serviceId>\n<controlURL>" +
           controlUrl +
           "</controlURL>\n<SCPDURL>/WANIPCn.xml</SCPDURL>\n</service></serviceList></device></deviceList>"
           "</device></deviceList>\n</device>\n</root>\n";
}

void FakeUpnpGateway::Pump()
{
    char bytes[2048];
    uint32_t from = 0;
    uint16_t port = 0;
    for (;;) {
        // Peeking leaves the datagram in the queue, so it must be discarded before the next round
        // or the loop would meet it again.
        const long n = PlatSocketPeekFrom(m_Udp, bytes, sizeof bytes, &from, &port);
        if (n < 0)
            break;
        PlatSocketDiscardDatagram(m_Udp);
        const std::string datagram(bytes, size_t(n) < sizeof bytes ? size_t(n) : sizeof bytes);
        // rfind from position 0 can match only at the start, which makes this a prefix test. Other
        // datagrams are dropped uncounted.
        if (datagram.rfind("M-SEARCH * HTTP/1.1\r\n", 0) != 0)
            continue;
        // Counted even when no answer is set, so a test can tell an unanswered search from one
        // that never arrived.
        ++m_Searches;
        if (!m_SearchAnswer.empty())
            (void)PlatSocketSendTo(m_Udp, m_SearchAnswer.data(), m_SearchAnswer.size(), from, port);
    }
    m_Http.Pump();
}

std::vector<FakeHttpServer::Request> FakeUpnpGateway::Actions() const
{
    std::vector<FakeHttpServer::Request> actions;
    // Compares with the default control path. Requests to another address given to Description are
    // left out here, but remain in the HTTP server's own list.
    for (const FakeHttpServer::Request& r : m_Http.GetRequests())
        if (r.Path == kControlPath)
            actions.push_back(r);
    return actions;
}
