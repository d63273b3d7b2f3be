#pragma once
// XHttpServer: the developer's HTTP/1.0 server. It serves the engine's debug pages (asked from
// its page provider, see XHttpPageProvider.h) and static files from a web-root folder, on a
// listening thread and one thread per client.
//
// Safe by default: the program makes it only for the switch "/HTTP"; it binds the address of
// the setting "ZEF.Http.Address" (127.0.0.1) on the port of "ZEF.Http.Port" unless the switch
// names one ("/HTTP:8080"; "/HTTP:0" takes any free port). At most "ZEF.Http.MaxClients"
// clients are served at once (others get 503); a client that sends nothing for
// "ZEF.Http.ClientTimeout" ms is dropped; request lines and heads have size limits
// (HttpRequest.h); paths holding ".." are refused.
#include "engine/kernel/debug/XHttpPageProvider.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

class XStream;

class XHttpServer : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XHttpServer, ZefNoParent, "{ee4396e3-a8db-4276-af6e-64655e9a23c7}")
public:
    static constexpr int kMaxWebRoot = 255;
    static constexpr uint32_t kPieceSize = 1024;

    // Takes the process-wide page provider; serving starts with Start.
    XHttpServer();
    // A new server made the engine way, count 0.
    static XHttpServer* Create();
    ~XHttpServer() override;

    // Starts serving on the configured address. port 0: the port of the setting
    // "ZEF.Http.Port", else of the "http" service, else 80. webRoot null: "%s/www/" with the
    // environment variable ZEF (no files are served when it is not set). E_FAIL when already
    // serving or when the socket cannot be bound.
    virtual ZefResult Start(uint16_t port, const char* webRoot);
    // The port served and the web root; E_FAIL when the root does not fit the buffer.
    virtual ZefResult GetRoot(uint16_t* port, char* buffer, uint32_t length);
    // Stops accepting, ends every client (waits for their threads) and closes the socket.
    virtual ZefResult Stop();
    virtual ZefResult SetPageProvider(XHttpPageProvider* provider);

    // Starts on an explicit address (a.b.c.d packed as PlatSocket.h describes); port 0 takes a
    // free port (GetPort tells which).
    ZefResult StartAt(uint32_t address, uint16_t port, const char* webRoot);
    uint16_t GetPort() const { return m_Port; }
    bool IsServing() const { return m_Listener != kPlatNoSocket; }
    uint32_t GetRequestCount() const { return m_Requests.load(); }
    uint32_t GetBytesSent() const { return m_BytesSent.load(); }
    uint32_t GetBytesReceived() const { return m_BytesReceived.load(); }
    int GetClientCount();
    // Both read at construction from the settings; a test may narrow them before Start.
    void SetClientLimits(uint32_t maxClients, uint32_t timeoutMs)
    {
        m_MaxClients = maxClients ? maxClients : 1;
        m_ClientTimeoutMs = timeoutMs;
    }

    // The process's server for the switch "/HTTP" (value: the port, or null): made once,
    // registered with the core under its class GUID and started. Null when it cannot serve.
    static XHttpServer* StartForSwitch(const char* value);
    // The running process server, or null (no reference added).
    static XHttpServer* GetProcessServer();
    // The statistics page of the class: "HTTP Server Statistics".
    static ZefResult WriteStatisticsPage(XStream* output);

private:
    struct Client
    {
        std::thread Thread;
        std::atomic<bool> Done{false};
        PlatSocketHandle Socket = kPlatNoSocket;
    };

    void ListenLoop();
    void ServeClient(PlatSocketHandle socket);
    void Answer(class XTelnetConsole* sender, int method, const std::string& path);
    bool SendError(XTelnetConsole* sender, int status);
    bool ServeFile(XTelnetConsole* sender, const std::string& path);
    void ReapClients(bool all);
    XHttpPageProvider* TakeProvider();

    PlatSocketHandle m_Listener = kPlatNoSocket;
    uint16_t m_Port = 0;
    std::string m_WebRoot;
    std::thread m_ListenThread;
    std::atomic<bool> m_Stopping{false};
    std::mutex m_ClientLock; // guards m_Clients
    std::list<Client> m_Clients;
    std::mutex m_ProviderLock;
    XHttpPageProvider* m_pProvider = nullptr; // one reference
    uint32_t m_MaxClients = 16;
    uint32_t m_ClientTimeoutMs = 5000;
    std::atomic<uint32_t> m_Requests{0};
    std::atomic<uint32_t> m_BytesSent{0};
    std::atomic<uint32_t> m_BytesReceived{0};
};
