#pragma once
// XTelnetConsole: sends bytes to a connected socket with a time-out: each piece waits at most
// the send time-out (2 seconds) for the socket to take data, so a client that stops reading
// cannot hold the sender. The debug HTTP server answers through it.
#include "engine/platform/net/PlatSocket.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <atomic>
#include <cstdint>

class XTelnetConsole : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XTelnetConsole, ZefNoParent, "{95f2e463-d1c5-47e4-a445-b7402807d94c}")
public:
    static constexpr int kSendTimeoutMs = 2000;

    XTelnetConsole() = default;
    // A new sender made the engine way, count 0.
    static XTelnetConsole* Create();

    // The socket stays the caller's (it is not closed here).
    void SetSocket(PlatSocketHandle socket) { m_Socket = socket; }
    // Set from another thread to end a waiting send early.
    void SetStopFlag(const std::atomic<bool>* stop) { m_pStop = stop; }
    void SetTimeout(int milliseconds) { m_TimeoutMs = milliseconds; }

    // S_OK when every byte went out. E_FAIL with "Send timeout" or "Send" on the error log
    // otherwise (no more is sent).
    virtual ZefResult Write(const void* bytes, uint32_t length);
    uint64_t GetBytesSent() const { return m_BytesSent; }

private:
    PlatSocketHandle m_Socket = kPlatNoSocket;
    const std::atomic<bool>* m_pStop = nullptr;
    int m_TimeoutMs = kSendTimeoutMs;
    uint64_t m_BytesSent = 0;
};
