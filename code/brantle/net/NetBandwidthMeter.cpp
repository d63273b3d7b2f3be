/*
 * Turns running byte totals into per-second rates by differencing them against the window's start,
 * then opens the next window at that same sample.
 */
#include "code/brantle/net/NetBandwidthMeter.h"

#include <cstdio>

void NetBandwidthMeter::Sample(uint32_t nowMs, uint64_t bytesSent, uint64_t bytesReceived)
{
    // Totals that went back (counters of another run) start a new window rather than wrap.
    if (!m_Started || bytesSent < m_SentAtStart || bytesReceived < m_ReceivedAtStart) {
        m_Started = true;
        m_WindowStart = nowMs;
        m_SentAtStart = bytesSent;
        m_ReceivedAtStart = bytesReceived;
        return;
    }
    // Unsigned subtraction stays right when the millisecond clock wraps past zero.
    const uint32_t elapsed = nowMs - m_WindowStart;
    if (elapsed < kWindowMs)
        return;
    // Divides by the real elapsed time, at least 1000 here: 3000 bytes over 1500 ms give 2000.
    m_Out = (bytesSent - m_SentAtStart) * 1000u / elapsed;
    m_In = (bytesReceived - m_ReceivedAtStart) * 1000u / elapsed;
    m_WindowStart = nowMs;
    m_SentAtStart = bytesSent;
    m_ReceivedAtStart = bytesReceived;
    char line[80];
    std::snprintf(line, sizeof line, "Net: in %llu B/s  out %llu B/s", static_cast<unsigned long long>(m_In),
                  static_cast<unsigned long long>(m_Out));
    m_Line = line;
}
