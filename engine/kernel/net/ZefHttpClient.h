#pragma once
// A small HTTP/1.0 client for pages the game fetches (the lobby's message of the day, a router's
// port-mapping control): one request at a time over a non-blocking socket, driven by Think from
// the owner's update, never waiting. Everything the server sends is outside input: the head and
// the body have caps, a response that does not parse is a failure, and a request that takes longer
// than its time-out fails. The host name is resolved by the system resolver when the request starts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ZefHttpUrl
{
    std::string Host;
    uint16_t Port = 80;
    std::string Path = "/";
};

// Reads "http://host[:port][/path]"; false for another scheme, user details, a bad port, or
// blanks and control bytes anywhere.
bool ZefParseHttpUrl(const std::string& url, ZefHttpUrl* out);

enum class ZefHttpParse
{
    Incomplete, // more bytes may complete it
    Complete,
    Malformed,
    TooLarge,
};

struct ZefHttpResponse
{
    int Status = 0;
    std::string Body;
};

constexpr size_t kZefHttpMaxHead = 8192;

// Reads a response from its first byte. `closed` says the server has closed: a body without a
// length then ends there, and a response still short of its head or its length is malformed.
// A body longer than maxBody (by its length or by what arrived) is TooLarge.
ZefHttpParse ZefParseHttpResponse(const char* bytes, size_t size, bool closed, size_t maxBody, ZefHttpResponse* out);

enum class ZefHttpOutcome
{
    Idle,
    Pending,
    Ok,       // a 2xx answer
    NotFound, // 404 or 410
    Failed,   // anything else: no connection, another status, a malformed or oversized answer, time-out
};

struct ZefHttpRequest
{
    std::string Method = "GET";
    std::string Url;
    // Extra header lines (name, value); a CR or LF in either refuses the request.
    std::vector<std::pair<std::string, std::string>> Headers;
    std::string Body;
    uint32_t TimeoutMs = 10000;
    size_t MaxBody = 65536;
};

class ZefHttpClient
{
public:
    // Tests: a clock of their own (milliseconds); null is the engine's timer.
    using Clock = int64_t (*)();
    explicit ZefHttpClient(Clock clock = nullptr);
    ~ZefHttpClient();
    ZefHttpClient(const ZefHttpClient&) = delete;
    ZefHttpClient& operator=(const ZefHttpClient&) = delete;

    // Drops any request under way and starts this one. False (outcome Failed) when the address
    // does not parse or resolve, a header holds a line break, or no socket could be made.
    bool Start(const ZefHttpRequest& request);
    // One step without waiting; answers the outcome (Pending while under way).
    ZefHttpOutcome Think();
    // Closes the connection; the outcome becomes Idle.
    void Stop();

    ZefHttpOutcome GetOutcome() const { return m_Outcome; }
    // The answer's status (0 when none came) and body, once the outcome is Ok, NotFound or Failed.
    int GetStatus() const { return m_Response.Status; }
    const std::string& GetBody() const { return m_Response.Body; }
    // The local address of the connection (0 until connected): the interface that reaches the server.
    uint32_t GetLocalAddress() const { return m_LocalAddress; }
    // The server's address the request went to (0 before one started).
    uint32_t GetServerAddress() const { return m_ServerAddress; }

private:
    int64_t Now() const;
    void Finish(ZefHttpOutcome outcome);
    bool Receive();

    enum class Step
    {
        None,
        Connecting,
        Sending,
        Receiving,
    };
    Clock m_Clock = nullptr;
    // The platform socket handle, kept as an int so that callers do not see the platform layer.
    int m_Socket = -1;
    Step m_Step = Step::None;
    ZefHttpOutcome m_Outcome = ZefHttpOutcome::Idle;
    std::string m_Out;
    size_t m_Sent = 0;
    std::string m_In;
    size_t m_MaxBody = 0;
    int64_t m_Deadline = 0;
    uint32_t m_LocalAddress = 0;
    uint32_t m_ServerAddress = 0;
    ZefHttpResponse m_Response;
};
