#pragma once
// The network link's bytes in and out per second, for the on-screen line "/SHOWNETBANDWIDTH" asks
// for: the link's byte totals are sampled every frame, and once a second has passed the rates of
// that second replace the shown ones. For people only: nothing of the match reads it.
#include <cstdint>
#include <string>

class NetBandwidthMeter
{
public:
    // The totals so far (they only grow) at a frame's time in milliseconds.
    void Sample(uint32_t nowMs, uint64_t bytesSent, uint64_t bytesReceived);
    // "Net: in <n> B/s  out <n> B/s" for the last whole second ("Net: in - B/s  out - B/s" before it).
    const std::string& GetLine() const { return m_Line; }
    uint64_t GetInPerSecond() const { return m_In; }
    uint64_t GetOutPerSecond() const { return m_Out; }

    static constexpr uint32_t kWindowMs = 1000;

private:
    bool m_Started = false;
    uint32_t m_WindowStart = 0;
    uint64_t m_SentAtStart = 0;
    uint64_t m_ReceivedAtStart = 0;
    uint64_t m_In = 0;
    uint64_t m_Out = 0;
    std::string m_Line = "Net: in - B/s  out - B/s";
};
