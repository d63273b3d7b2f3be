/*
 * Serves debug pages and web root files over HTTP/1.0. A listening thread accepts connections and
 * gives each one, up to m_MaxClients, its own thread, which reads one request, answers it and
 * closes the socket. Requests other than POST go to the page provider first and fall back to a
 * file. Both kinds of thread check m_Stopping between short polls, which is what lets Stop join
 * them. The provider and the client list have separate locks, and page code runs under neither.
 */
#include "engine/kernel/debug/XHttpServer.h"

#include "engine/kernel/KernelSettings.h"
#include "engine/kernel/debug/DebugEndpoint.h"
#include "engine/kernel/debug/HttpRequest.h"
#include "engine/kernel/debug/XRootPublisher.h"
#include "engine/kernel/debug/XTelnetConsole.h"
#include "engine/platform/debug/PlatCrashReport.h"
#include "engine/platform/fs/PlatPaths.h"
#include "engine/platform/fs/PlatStdioFile.h"
#include "engine/platform/thread/PlatThreadName.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/io/XMemoryStream.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/runtime/text/XString.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

ZEF_IMPLEMENT_CLASS(XHttpServer, ZefNoParent, .Kind = kZefKindSingleton)

namespace {
std::mutex sProviderLock;
XHttpPageProvider* sProvider = nullptr; // one reference
// A plain pointer without a reference; the destructor clears it when this server goes.
XHttpServer* sProcessServer = nullptr;  // registered with the core, which holds it

// How long and how much a closing connection is drained (see ServeClient).
constexpr uint64_t kLingerMs = 500;
// 1,048,576 bytes; whichever of the two limits is reached first ends the draining.
constexpr size_t kLingerBytes = 1 << 20;

// There is no length line here: the browser reads until the connection ends, so a page is complete
// only once ServeClient shuts down its sending side.
constexpr const char* kPageHead = "HTTP/1.0 200 OK\r\nPragma: no-cache\r\n\r\n";
constexpr const char* kFileHead = "HTTP/1.0 200 OK\r\nExpires: Sun, 06 Nov 1994 08:49:37 GMT\r\nMIME-Version: "
                                  "1.0\r\nContent-Type: %s\r\nContent-length:%d\r\n\r\n";

bool SendText(XTelnetConsole* sender, const std::string& text)
{
    return ZefSucceeded(sender->Write(text.data(), uint32_t(text.size())));
}
} // namespace

void ZefSetHttpPageProvider(XHttpPageProvider* provider)
{
    // The new reference is taken before the old one is dropped, so installing the same provider
    // again cannot destroy it in between.
    if (provider)
        provider->AddRef();
    XHttpPageProvider* old;
    {
        std::lock_guard<std::mutex> lock(sProviderLock);
        old = sProvider;
        sProvider = provider;
    }
    // Released outside the lock: the provider's destructor may run here, and a call from it back
    // into these functions would deadlock on the plain mutex.
    if (old)
        old->Release();
}

XHttpPageProvider* ZefGetHttpPageProvider()
{
    std::lock_guard<std::mutex> lock(sProviderLock);
    if (sProvider)
        sProvider->AddRef();
    return sProvider;
}

XHttpServer* XHttpServer::Create()
{
    return static_cast<XHttpServer*>(ZefCreateObject<XHttpServer>(sClass));
}

XHttpServer::XHttpServer()
{
    // The getter already added a reference, which this server now owns. A provider installed
    // globally later does not reach this server; SetPageProvider does.
    m_pProvider = ZefGetHttpPageProvider();
    m_MaxClients = KernelSetting("ZEF.Http.MaxClients", 16);
    // A limit of 0 would turn every connection away with a 503.
    if (m_MaxClients == 0)
        m_MaxClients = 1;
    m_ClientTimeoutMs = KernelSetting("ZEF.Http.ClientTimeout", 5000);
}

// The threads use this object's members, so they have to be joined before anything is torn down.
XHttpServer::~XHttpServer()
{
    (void)Stop(); // nothing to tell from a destructor
    if (sProcessServer == this)
        sProcessServer = nullptr;
    if (m_pProvider)
        m_pProvider->Release();
}

// The port is the first that is not 0 of the argument, the configured one, the system's "http"
// service and 80. The address comes from the configuration in each case.
ZefResult XHttpServer::Start(uint16_t port, const char* webRoot)
{
    uint32_t address = 0;
    uint16_t configured = 0;
    ZefDebugServerEndpoint("ZEF.Http", 0, &address, &configured);
    if (port == 0)
        port = configured;
    if (port == 0)
        port = PlatGetServicePort("http");
    if (port == 0)
        port = 80;
    return StartAt(address, port, webRoot);
}

ZefResult XHttpServer::StartAt(uint32_t address, uint16_t port, const char* webRoot)
{
    // One listener per server: a second start is refused until Stop has run.
    if (m_Listener != kPlatNoSocket)
        return E_FAIL;
    if (webRoot) {
        m_WebRoot = webRoot;
    } else {
        const char* zef = std::getenv("ZEF");
        // Without a root argument, a ZEF variable of "/opt/zef" gives "/opt/zef/www/". With
        // neither, the root stays empty and ServeFile answers 404 while pages still work.
        m_WebRoot = zef && *zef ? std::string(zef) + "/www/" : std::string();
    }
    // A root cut short would name another folder (its parent, say): files are served from the
    // whole root or not at all.
    if (m_WebRoot.size() > size_t(kMaxWebRoot)) {
        ZefReportErrorF("XHttpServer: the web root is longer than %d characters; no files are served\n", kMaxWebRoot);
        m_WebRoot.clear();
    }
    PlatSocketHandle s = PlatSocketCreateTcp();
    if (s == kPlatNoSocket)
        return E_FAIL;
    if (!PlatSocketBind(s, address, port)) {
        ZefReportErrorF(".\\XHttpServer(%d): bind() error: %d\n", __LINE__, PlatSocketLastError());
        PlatSocketClose(s);
        return E_FAIL;
    }
    if (!PlatSocketListen(s, 128)) {
        ZefReportErrorF(".\\XHttpServer(%d): listen() error: %d\n", __LINE__, PlatSocketLastError());
        PlatSocketClose(s);
        return E_FAIL;
    }
    // A connection can vanish between the poll and the accept; a blocking accept would then hang
    // the listening thread and Stop with it.
    PlatSocketSetNonBlocking(s);
    m_Listener = s;
    // Read back from the socket, so that when port 0 lets the system choose, the real number is
    // reported.
    m_Port = PlatSocketLocalPort(s);
    // Cleared before the thread starts; left set by an earlier Stop, it would end the new loop at
    // once.
    m_Stopping = false;
    try {
        m_ListenThread = std::thread([this] {
            PlatCoverThreadForCrashReport();
            ListenLoop();
        });
    } catch (...) {
        // The listener is closed and reset here, so the server counts as not started and StartAt
        // can be tried again.
        ZefReportError("Could not create listening thread: \r\n");
        PlatSocketClose(m_Listener);
        m_Listener = kPlatNoSocket;
        return E_FAIL;
    }
    char text[32];
    // The lowest byte of address is printed first.
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", address & 0xFF, (address >> 8) & 0xFF, (address >> 16) & 0xFF,
                  address >> 24, unsigned(m_Port));
    // Address 0 means all interfaces, which is no use to someone typing it into a browser, so the
    // machine's first IPv4 address is shown if there is one.
    if (address == 0) {
        uint32_t first = 0;
        if (PlatGetFirstIpv4(&first))
            std::snprintf(text, sizeof(text), "%u.%u.%u.%u:%u", first & 0xFF, (first >> 8) & 0xFF, (first >> 16) & 0xFF,
                          first >> 24, unsigned(m_Port));
    }
    if (ZefCore* core = ZefGetCore())
        core->SetServerAddress(XString(text));
    return S_OK;
}

// The buffer needs room for the ending zero: a root of 4 characters needs a length of 5. The port
// is filled in even when the call then fails for the buffer.
ZefResult XHttpServer::GetRoot(uint16_t* port, char* buffer, uint32_t length)
{
    if (port)
        *port = m_Port;
    if (!buffer || m_WebRoot.size() + 1 > length)
        return E_FAIL;
    std::memcpy(buffer, m_WebRoot.c_str(), m_WebRoot.size() + 1);
    return S_OK;
}

// The order matters. The flag goes up first, then the listening thread is joined so no client can
// be added, then the clients are joined, and only then is the socket closed that the loop was
// polling.
ZefResult XHttpServer::Stop()
{
    if (m_Listener == kPlatNoSocket && !m_ListenThread.joinable())
        return S_OK;
    m_Stopping = true;
    if (m_ListenThread.joinable())
        m_ListenThread.join();
    ReapClients(true);
    PlatSocketClose(m_Listener);
    m_Listener = kPlatNoSocket;
    if (ZefCore* core = ZefGetCore())
        core->SetServerAddress(XString(""));
    return S_OK;
}

ZefResult XHttpServer::SetPageProvider(XHttpPageProvider* provider)
{
    if (provider)
        provider->AddRef();
    XHttpPageProvider* old;
    {
        std::lock_guard<std::mutex> lock(m_ProviderLock);
        old = m_pProvider;
        m_pProvider = provider;
    }
    if (old)
        old->Release();
    return S_OK;
}

// The caller gets its own reference and must release it. That lets SetPageProvider swap providers
// while a client thread is still writing a page with the old one.
XHttpPageProvider* XHttpServer::TakeProvider()
{
    std::lock_guard<std::mutex> lock(m_ProviderLock);
    if (m_pProvider)
        m_pProvider->AddRef();
    return m_pProvider;
}

// Finished clients stay in the list until the next reaping, so they are left out of the count.
int XHttpServer::GetClientCount()
{
    std::lock_guard<std::mutex> lock(m_ClientLock);
    int n = 0;
    for (const Client& c : m_Clients)
        n += c.Done ? 0 : 1;
    return n;
}

// Removes finished clients, or all of them when stopping. The joins happen after the lock is
// dropped, so a slow client does not hold up GetClientCount.
void XHttpServer::ReapClients(bool all)
{
    std::list<Client> finished;
    {
        std::lock_guard<std::mutex> lock(m_ClientLock);
        for (auto i = m_Clients.begin(); i != m_Clients.end();) {
            // Taken before the splice, after which i belongs to the other list. Splicing moves the
            // node itself, so the Client pointer its thread holds stays valid.
            auto next = std::next(i);
            if (all || i->Done)
                finished.splice(finished.end(), m_Clients, i);
            i = next;
        }
    }
    // Client threads see the stop flag within their poll slice and end.
    for (Client& c : finished)
        if (c.Thread.joinable())
            c.Thread.join();
}

void XHttpServer::ListenLoop()
{
    PlatSetThreadName("ZEF HTTP root thread");
    while (!m_Stopping) {
        ReapClients(false);
        // The 100 ms limit is how often the loop checks the stop flag and reaps finished clients
        // while nobody connects.
        if (PlatSocketPoll(m_Listener, kPlatPollRead, 100) == 0)
            continue;
        uint32_t address = 0;
        uint16_t port = 0;
        PlatSocketHandle c = PlatSocketAccept(m_Listener, &address, &port);
        if (c == kPlatNoSocket)
            continue;
        PlatSocketSetNonBlocking(c);
        // Only this thread adds clients, so the count cannot rise between this check and the
        // insertion below.
        if (uint32_t(GetClientCount()) >= m_MaxClients) {
            // Too many at once: a short answer without a thread of its own.
            std::string body = ZefHttpErrorBody(503);
            std::string answer = "HTTP/1.0 503 Service Unavailable\r\nContent-Type: text/html\r\n\r\n" + body;
            (void)PlatSocketSend(c, answer.data(), answer.size());
            PlatSocketClose(c);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_ClientLock);
        m_Clients.emplace_back();
        // List elements do not move when others are added or removed, so the thread can keep this
        // pointer.
        Client* client = &m_Clients.back();
        client->Socket = c;
        try {
            client->Thread = std::thread([this, client] {
                PlatCoverThreadForCrashReport();
                ServeClient(client->Socket);
                // Set last, when the socket is already closed, so reaping this entry waits only
                // for the thread to return.
                client->Done = true;
            });
        } catch (...) {
            ZefReportError("XHttpServer: could not create a client thread\n");
            PlatSocketClose(c);
            // The entry has no thread to set Done, so if left in the list it would take up a
            // client place until Stop.
            m_Clients.pop_back();
        }
    }
}

void XHttpServer::ServeClient(PlatSocketHandle socket)
{
    ZefPtr<XTelnetConsole> sender;
    sender = XTelnetConsole::Create();
    sender->SetSocket(socket);
    sender->SetStopFlag(&m_Stopping);

    // Read the head: until a blank line, the size limit, the time-out or the stop request.
    std::vector<char> head(kHttpMaxRequestBytes);
    size_t got = 0;
    // One deadline covers the whole head, so a client sending a byte now and then cannot stretch
    // it.
    const uint64_t deadline = PlatMonotonicMilliseconds() + m_ClientTimeoutMs;
    bool closed = false;
    while (!m_Stopping && got < head.size() && !ZefHttpRequestComplete(head.data(), got)) {
        if (PlatMonotonicMilliseconds() >= deadline)
            break;
        unsigned ready = PlatSocketPoll(socket, kPlatPollRead, 50);
        if (ready == 0)
            continue;
        long n = PlatSocketReceive(socket, head.data() + got, head.size() - got);
        if (n < 0 && PlatSocketLastError() == kPlatSockWouldBlock)
            continue;
        // 0 means the client closed its side and a negative value is a real error; both end the
        // connection without an answer.
        if (n <= 0) {
            closed = true;
            break;
        }
        got += size_t(n);
    }
    m_BytesReceived += uint32_t(got);
    // A client that sent nothing before the time-out gets no answer and is not counted as a
    // request. One that sent part of a head is counted and gets a 400.
    if (!m_Stopping && !closed && got > 0) {
        ++m_Requests;
        // A head that never ended within the limit is refused as a whole; what follows the head
        // (a POST's body, which may fill the rest of the buffer) is not part of it.
        const size_t headLength = ZefHttpHeadLength(head.data(), got);
        HttpRequest request = headLength > 0 ? ZefParseHttpRequest(head.data(), headLength)
                                             : HttpRequest{400, HttpRequest::kGet, std::string()};
        if (request.Status != 200)
            SendError(sender.Get(), request.Status);
        else
            Answer(sender.Get(), request.Method, request.Path);
    }
    m_BytesSent += uint32_t(sender->GetBytesSent());
    // What the client still sends (the rest of a POST's body) is read and dropped for a moment
    // after the answer: closing with unread bytes would reset the connection, and the client
    // could lose the answer.
    PlatSocketShutdownSend(socket);
    const uint64_t lingerEnd = PlatMonotonicMilliseconds() + kLingerMs;
    // Ends on the time limit, the byte limit, a stop request or the client closing. The bytes
    // dropped here are not added to m_BytesReceived.
    for (size_t drained = 0; !m_Stopping && drained < kLingerBytes && PlatMonotonicMilliseconds() < lingerEnd;) {
        if (PlatSocketPoll(socket, kPlatPollRead, 20) == 0)
            continue;
        char scrap[1024];
        const long n = PlatSocketReceive(socket, scrap, sizeof scrap);
        if (n < 0 && PlatSocketLastError() == kPlatSockWouldBlock)
            continue;
        if (n <= 0)
            break;
        drained += size_t(n);
    }
    PlatSocketShutdownBoth(socket);
    PlatSocketClose(socket);
}

void XHttpServer::Answer(XTelnetConsole* sender, int method, const std::string& path)
{
    // The provider is not asked for a POST, and its path is ignored: the answer is the home page
    // file.
    if (method == HttpRequest::kPost) {
        ServeFile(sender, "/home.html");
        return;
    }
    if (XHttpPageProvider* provider = TakeProvider()) {
        ZefPtr<XMemoryStream> page;
        // The page is built in memory first. If the provider fails half way, nothing has been sent
        // yet and the file answer can still follow.
        page = XMemoryStream::Create();
        ZefResult r = E_FAIL;
        try {
            r = provider->PublishPage(path.c_str(), page.Get());
        } catch (...) {
            // An exception leaving a client thread would end the process, so it counts as having
            // no page.
            r = E_FAIL;
        }
        provider->Release();
        if (ZefSucceeded(r)) {
            void* bytes = nullptr;
            uint32_t capacity = 0;
            (void)page->GetBuffer(&bytes, &capacity); // a memory stream always has its buffer
            // A browser that went away is no failure of the server.
            if (SendText(sender, kPageHead) && page->GetSize() > 0)
                (void)sender->Write(bytes, page->GetSize());
            return;
        }
    }
    ServeFile(sender, path);
}

bool XHttpServer::SendError(XTelnetConsole* sender, int status)
{
    const char* text = ZefHttpStatusText(status);
    if (!text)
        return false;
    // A status line first, so clients see the code (a bare body would read as HTTP/0.9).
    std::string answer =
        std::string("HTTP/1.0 ") + text + "\r\nContent-Type: text/html\r\n\r\n" + ZefHttpErrorBody(status);
    return SendText(sender, answer);
}

// Answers 404 for each failure before the first byte is sent. After the head has gone out, a
// failed send just ends the transfer and returns false.
bool XHttpServer::ServeFile(XTelnetConsole* sender, const std::string& path)
{
    if (m_WebRoot.empty())
        return SendError(sender, 404);
    std::string full = m_WebRoot;
    // Avoids a double slash: "/srv/www/" and "/a.html" join to "/srv/www/a.html".
    if (!full.empty() && full.back() == '/' && !path.empty() && path[0] == '/')
        full.pop_back();
    full += path;
    // A link inside the web root must not lead out of it.
    if (!PlatPathStaysInside(m_WebRoot.c_str(), full.c_str()))
        return SendError(sender, 404);
    FILE* file = PlatOpenStdioFile(full.c_str(), PlatStdioMode::Read);
    uint64_t size = 0;
    // The size is printed with %d, so files above 2,147,483,647 bytes are refused rather than
    // given a wrong length.
    if (!file || !PlatGetStdioFileRegularSize(file, size) || size > 0x7FFFFFFF) {
        if (file)
            std::fclose(file);
        return SendError(sender, 404);
    }
    char head[256];
    std::snprintf(head, sizeof(head), kFileHead, "text/html", int(size));
    bool ok = SendText(sender, head);
    char piece[kPieceSize];
    // The file goes out in pieces of kPieceSize, so its size does not affect memory use.
    while (ok) {
        size_t n = std::fread(piece, 1, sizeof(piece), file);
        if (n == 0)
            break;
        ok = ZefSucceeded(sender->Write(piece, uint32_t(n)));
    }
    std::fclose(file);
    return ok;
}

// Repeated calls return the running server without looking at value. Null means that the endpoint
// lookup gave nothing, that there is no core, or that the start failed.
XHttpServer* XHttpServer::StartForSwitch(const char* value)
{
    if (sProcessServer && sProcessServer->IsServing())
        return sProcessServer;
    uint32_t address = 0;
    uint16_t port = 0;
    if (!ZefDebugServerEndpoint("ZEF.Http", value, &address, &port))
        return nullptr;
    ZefCore* core = ZefGetCore();
    if (!core)
        return nullptr;
    // This holds the server during the start; on failure it drops the last reference and the
    // server is destroyed.
    ZefPtr<XHttpServer> server;
    server = XHttpServer::Create();
    if (ZefFailed(server->StartAt(address, port, nullptr))) {
        ZefReportError("Switch /HTTP: the debug HTTP server could not start\n");
        return nullptr;
    }
    (void)core->RegisterService(kClassGuid, static_cast<ZefObjectBase*>(server.Get())); // cannot fail for an object
    sProcessServer = server.Get();
    return sProcessServer;
}

XHttpServer* XHttpServer::GetProcessServer()
{
    return sProcessServer;
}

namespace {

// The class's own page: the statistics for "/index.html", nothing else.
ZefResult StatisticsClassPage(const char* rest, XStream* output)
{
    return rest != nullptr && std::strcmp(rest, "/index.html") == 0 ? XHttpServer::WriteStatisticsPage(output) : E_FAIL;
}

struct StatisticsPageRegistration
{
    // The constructor of the static object below registers the page, so no other code has to call
    // it.
    StatisticsPageRegistration() { ZefSetOwnClassPage(&XHttpServer::sClass, &StatisticsClassPage); }
} sStatisticsPageRegistration;

} // namespace

// Reports on the server started by StartForSwitch only; one created and started directly does not
// appear here. Without a process server the page still succeeds, with a line saying so.
ZefResult XHttpServer::WriteStatisticsPage(XStream* output)
{
    if (!output)
        return E_POINTER;
    std::string text = "<h1>HTTP Server Statistics</h1>\r\n";
    XHttpServer* server = sProcessServer;
    if (!server) {
        text += "No statistics available\r\n";
    } else {
        text += "<table>";
        text += "<tr><td># requests<td>" + std::to_string(server->GetRequestCount());
        text += "<tr><td>Bytes sent<td>" + std::to_string(server->GetBytesSent());
        text += "<tr><td>Bytes recvd<td>" + std::to_string(server->GetBytesReceived());
        text += "</table>";
    }
    return output->Write(text.data(), uint32_t(text.size()), nullptr);
}
