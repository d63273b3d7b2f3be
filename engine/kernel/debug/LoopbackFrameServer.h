#pragma once
// LoopbackFrameServer: a developer tool's channel into the running program. It listens on
// 127.0.0.1 only (never another address, whatever a setting says: what comes in drives the
// program), serves one client at a time and turns any other away, and cuts the byte stream into
// frames: a 32-bit little-endian body length, then the body. A length of 0 or above the limit
// is refused before any body is read. Non-blocking and polled once per update; answers queue
// and go out as the socket takes them. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LoopbackFrameServer
{
public:
    // Called with each whole frame's body; it may Send answers and, as its last step, Drop the
    // client.
    using FrameHandler = std::function<void(const uint8_t* body, uint32_t length)>;
    // The body of the last frame a client gets when its frame length is refused.
    using RefusalWriter = std::function<std::vector<uint8_t>(const std::string& why)>;

    explicit LoopbackFrameServer(uint32_t maxBodyLength);
    ~LoopbackFrameServer();
    LoopbackFrameServer(const LoopbackFrameServer&) = delete;
    LoopbackFrameServer& operator=(const LoopbackFrameServer&) = delete;

    // Listens on 127.0.0.1 at the port (0: any free one). False, with a report, when it cannot.
    bool Listen(uint16_t port, const char* what);
    void Stop();
    bool IsListening() const { return m_Listener != kNoSocket; }
    uint16_t GetPort() const { return m_Port; }
    bool HasClient() const { return m_Client != kNoSocket; }
    // Counts the clients taken so far: a handler tells a new client's first frame by it.
    uint32_t GetClientSerial() const { return m_ClientSerial; }

    // Accepts a waiting client, sends what is queued, reads what arrived and hands every whole
    // frame to the handler in order. A refused length drops the client with refuse's frame.
    void Serve(const FrameHandler& handler, const RefusalWriter& refuse);
    // Queues one frame (the length prefix is added here).
    void Send(const uint8_t* body, uint32_t length);
    // Sends one last frame (when given) and closes the client's connection.
    void Drop(const uint8_t* lastBody = nullptr, uint32_t length = 0);

private:
    void Accept();
    void Flush();
    void Receive();
    void CloseClient();

    // Platform socket handles, kept as plain ints so that game code including this stays off the
    // platform's headers.
    static constexpr int kNoSocket = -1;

    uint32_t m_MaxBody;
    std::string m_What;
    int m_Listener = kNoSocket;
    int m_Client = kNoSocket;
    uint16_t m_Port = 0;
    uint32_t m_ClientSerial = 0;
    std::vector<uint8_t> m_In;
    std::vector<uint8_t> m_Out;
    size_t m_OutSent = 0;
    bool m_Dropping = false;
};
