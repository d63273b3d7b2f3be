#pragma once
// An HTTP server and a UPnP internet gateway of the tests, on 127.0.0.1 and in the test's own
// thread: Pump answers whatever has arrived, never waiting. Pages are served by path with a
// status and a body (or raw bytes, for answers that break the rules); every request is recorded.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FakeHttpServer
{
public:
    struct Page
    {
        int Status = 200;
        std::string Body;
        // When set, sent as it stands instead of a built answer.
        std::string Raw;
    };
    struct Request
    {
        std::string Method;
        std::string Path;
        std::string Head;
        std::string Body;
    };

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    uint16_t GetPort() const { return m_Port; }
    std::string Url(const std::string& path) const;
    void SetPage(const std::string& path, const Page& page) { m_Pages[path] = page; }
    // Connections are accepted but never answered (a server that hangs).
    void SetSilent(bool silent) { m_Silent = silent; }
    void Pump();
    const std::vector<Request>& GetRequests() const { return m_Requests; }

private:
    struct Connection
    {
        int Socket = -1;
        std::string In;
    };
    void Answer(Connection* connection, const Request& request);

    int m_Listen = -1;
    uint16_t m_Port = 0;
    bool m_Silent = false;
    std::map<std::string, Page> m_Pages;
    std::vector<Connection> m_Connections;
    std::vector<Request> m_Requests;
};

// A router: answers a search datagram with the location of its description on its HTTP server.
class FakeUpnpGateway
{
public:
    static constexpr const char* kControlPath = "/ctl/IPConn";
    FakeUpnpGateway();
    ~FakeUpnpGateway();

    uint16_t GetSearchPort() const { return m_SearchPort; }
    FakeHttpServer& Http() { return m_Http; }
    // The standard description (a WANIPConnection service with a relative control address).
    static std::string Description(const std::string& controlUrl = kControlPath);
    // The search answer; empty sends none.
    void SetSearchAnswer(const std::string& answer) { m_SearchAnswer = answer; }
    std::string StandardSearchAnswer() const;
    void Pump();
    int GetSearches() const { return m_Searches; }
    // The SOAP requests that reached the control address.
    std::vector<FakeHttpServer::Request> Actions() const;

private:
    FakeHttpServer m_Http;
    int m_Udp = -1;
    uint16_t m_SearchPort = 0;
    std::string m_SearchAnswer;
    int m_Searches = 0;
};
