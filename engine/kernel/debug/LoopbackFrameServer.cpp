/*
 * Cuts one client's byte stream into length-prefixed frames and queues answer frames until the
 * socket takes them. Serve drives the work: it sends, reads, accepts, reads again, hands out whole
 * frames and sends once more. Input gathers in m_In, while m_Out with m_OutSent tracks what is
 * still to go out. A drop has two stages: m_Dropping stops reading and queueing at once, and Flush
 * closes the connection when the last byte has left, so Serve must go on being called until then.
 */
#include "engine/kernel/debug/LoopbackFrameServer.h"

#include "engine/kernel/net/XTcpConnection.h"
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>

namespace {

static_assert(kPlatNoSocket == -1, "the header keeps handles as plain ints");

constexpr uint32_t kLoopback = 0x0100007Fu; // 127.0.0.1
constexpr size_t kFrameReadStep = 64 * 1024;
// A client that leaves this much unread is dropped rather than queued for without end.
constexpr size_t kMaxQueued = 64u * 1024u * 1024u;

// The lowest byte comes first whatever the machine's own byte order: 10 01 00 00 in hex reads as
// 0x110, or 272.
uint32_t ReadLength(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

LoopbackFrameServer::LoopbackFrameServer(uint32_t maxBodyLength) : m_MaxBody(maxBodyLength) {}

LoopbackFrameServer::~LoopbackFrameServer()
{
    Stop();
}

bool LoopbackFrameServer::Listen(uint16_t port, const char* what)
{
    Stop();
    m_What = what ? what : "server";
    PlatSocketHandle s = PlatSocketCreateTcp();
    if (s == kPlatNoSocket || !PlatSocketSetNonBlocking(s) || !PlatSocketBind(s, kLoopback, port) ||
        !PlatSocketListen(s, 1)) {
        // Taken before the report and the close, since either may make calls that replace the last
        // error.
        const int e = PlatSocketLastError();
        ZefReportErrorF("%s: cannot listen on 127.0.0.1:%u (%s)\n", m_What.c_str(), unsigned(port),
                        ZefGetSocketErrorName(e));
        PlatSocketClose(s);
        return false;
    }
    m_Listener = s;
    m_Port = PlatSocketLocalPort(s);
    return true;
}

void LoopbackFrameServer::Stop()
{
    CloseClient();
    PlatSocketClose(m_Listener);
    m_Listener = kNoSocket;
    m_Port = 0;
}

// Resets the per-client state along with the handle, so the next client starts with no half-read
// frame and no left-over answer.
void LoopbackFrameServer::CloseClient()
{
    PlatSocketClose(m_Client);
    m_Client = kNoSocket;
    m_In.clear();
    m_Out.clear();
    m_OutSent = 0;
    m_Dropping = false;
}

void LoopbackFrameServer::Accept()
{
    if (m_Listener == kNoSocket)
        return;
    // Takes each waiting connection in turn, so surplus ones are closed now; the non-blocking
    // listener ends the loop when none is left.
    for (;;) {
        uint32_t address = 0;
        uint16_t port = 0;
        PlatSocketHandle s = PlatSocketAccept(m_Listener, &address, &port);
        if (s == kPlatNoSocket)
            return;
        // Bound to the loopback, so only this machine reaches it; one client drives at a time.
        if (m_Client != kNoSocket || !PlatSocketSetNonBlocking(s)) {
            PlatSocketClose(s);
            continue;
        }
        (void)PlatSocketSetNoDelay(s);
        m_Client = s;
        ++m_ClientSerial;
    }
}

void LoopbackFrameServer::Send(const uint8_t* body, uint32_t length)
{
    if (m_Client == kNoSocket || m_Dropping)
        return;
    // Only the unsent part counts, prefix included: with 67,108,860 bytes waiting, a body of 1
    // byte makes 67,108,865, one over the limit, and the client goes.
    if (m_Out.size() - m_OutSent + length + 4 > kMaxQueued) {
        ZefReportErrorF("%s: the client reads no answers; it is dropped\n", m_What.c_str());
        CloseClient();
        return;
    }
    const uint8_t prefix[4] = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)};
    m_Out.insert(m_Out.end(), prefix, prefix + 4);
    if (length > 0)
        m_Out.insert(m_Out.end(), body, body + length);
}

void LoopbackFrameServer::Drop(const uint8_t* lastBody, uint32_t length)
{
    if (m_Client == kNoSocket)
        return;
    if (lastBody != nullptr)
        Send(lastBody, length);
    // Set after the last Send, which queues nothing once this flag is up.
    m_Dropping = true;
    // The body a handler was given lies in m_In, so it must not be read after this.
    m_In.clear();
    Flush();
}

void LoopbackFrameServer::Flush()
{
    while (m_Client != kNoSocket && m_OutSent < m_Out.size()) {
        const long n = PlatSocketSend(m_Client, m_Out.data() + m_OutSent, m_Out.size() - m_OutSent);
        // A full socket is no error: the rest stays queued and m_OutSent marks where the next call
        // goes on.
        if (n <= 0) {
            if (n < 0 && PlatSocketLastError() != kPlatSockWouldBlock)
                CloseClient();
            break;
        }
        m_OutSent += size_t(n);
    }
    if (m_Client == kNoSocket)
        return;
    if (m_OutSent == m_Out.size()) {
        m_Out.clear();
        m_OutSent = 0;
        if (m_Dropping) {
            // The last answer is out: the sending side closes, so the client reads it whole.
            PlatSocketShutdownSend(m_Client);
            CloseClient();
        }
    }
}

void LoopbackFrameServer::Receive()
{
    uint8_t bytes[kFrameReadStep];
    while (m_Client != kNoSocket && !m_Dropping) {
        // Never more than the frame being read needs, so a client cannot make it hold more.
        const long n = PlatSocketReceive(m_Client, bytes, sizeof(bytes));
        if (n == 0) {
            CloseClient();
            return;
        }
        if (n < 0) {
            if (PlatSocketLastError() != kPlatSockWouldBlock)
                CloseClient();
            return;
        }
        m_In.insert(m_In.end(), bytes, bytes + n);
        if (m_In.size() >= 4) {
            const uint32_t length = ReadLength(m_In.data());
            if (length == 0 || length > m_MaxBody)
                return; // Serve refuses it
            if (m_In.size() >= size_t(length) + 4)
                return;
        }
    }
}

void LoopbackFrameServer::Serve(const FrameHandler& handler, const RefusalWriter& refuse)
{
    Flush();
    // An editor that left is noticed before a new one is looked for, so one that reconnects at
    // once is not turned away.
    Receive();
    Accept();
    Receive();
    size_t at = 0;
    // The order of these tests matters: a handler may Drop or lose the client, which empties m_In,
    // and the subtraction would then wrap around with at above 0.
    while (m_Client != kNoSocket && !m_Dropping && m_In.size() - at >= 4) {
        const uint32_t length = ReadLength(m_In.data() + at);
        if (length == 0 || length > m_MaxBody) {
            const std::string why =
                "a frame of " + std::to_string(length) + " bytes is refused (1 to " + std::to_string(m_MaxBody) + ")";
            ZefReportErrorF("%s: %s; the client is dropped\n", m_What.c_str(), why.c_str());
            m_In.clear();
            at = 0;
            const std::vector<uint8_t> last = refuse ? refuse(why) : std::vector<uint8_t>();
            Drop(last.empty() ? nullptr : last.data(), uint32_t(last.size()));
            break;
        }
        if (m_In.size() - at - 4 < length)
            break;
        handler(m_In.data() + at + 4, length);
        at += size_t(length) + 4;
    }
    // Whole frames are cut off in one go after the loop, so a partial frame moves to the front
    // once. After a close or drop m_In is already empty, and erasing would run past its end.
    if (at > 0 && m_Client != kNoSocket && !m_Dropping)
        m_In.erase(m_In.begin(), m_In.begin() + std::ptrdiff_t(at));
    Flush();
}
