/*
 * Sends a buffer in as many pieces as the socket takes, polling for room before each one.
 */
#include "engine/kernel/debug/XTelnetConsole.h"

#include "engine/platform/time/PlatClock.h"
#include "engine/runtime/base/ZefReportError.h"

ZEF_IMPLEMENT_CLASS(XTelnetConsole, ZefNoParent)

XTelnetConsole* XTelnetConsole::Create()
{
    return static_cast<XTelnetConsole*>(ZefCreateObject<XTelnetConsole>(sClass));
}

ZefResult XTelnetConsole::Write(const void* bytes, uint32_t length)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The deadline is renewed on every pass, so it limits one stall and not the whole transfer. A
    // length of 0 returns S_OK without polling.
    while (length > 0) {
        // Wait in short slices so a stop request is seen promptly.
        uint64_t deadline = PlatMonotonicMilliseconds() + uint64_t(m_TimeoutMs);
        unsigned ready = 0;
        while (ready == 0) {
            if (m_pStop && m_pStop->load())
                return E_FAIL;
            ready = PlatSocketPoll(m_Socket, kPlatPollWrite, 50);
            if (ready == 0 && PlatMonotonicMilliseconds() >= deadline) {
                ZefReportError("XTelnetConsole: Send timeout\n");
                return E_FAIL;
            }
        }
        long sent = (ready & kPlatPollWrite) ? PlatSocketSend(m_Socket, p, length) : -1;
        // The socket filled up again after the poll: nothing was taken, so the same bytes are
        // offered again.
        if (sent < 0 && PlatSocketLastError() == kPlatSockWouldBlock)
            continue;
        if (sent <= 0) {
            ZefReportError("XTelnetConsole: Send\n");
            return E_FAIL;
        }
        // A send may take only part: with 600 of 1000 bytes sent, the next pass offers the last
        // 400.
        p += sent;
        length -= uint32_t(sent);
        m_BytesSent += uint64_t(sent);
    }
    return S_OK;
}
