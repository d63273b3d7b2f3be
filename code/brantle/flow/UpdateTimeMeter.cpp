/*
 * Measures the slowest update in windows of kWindowMs and rebuilds the display line on each call.
 */
#include "code/brantle/flow/UpdateTimeMeter.h"

#include <algorithm>
#include <cstdio>

void UpdateTimeMeter::Add(uint32_t nowMs, uint64_t micros)
{
    if (!m_Started) {
        m_Started = true;
        m_WindowStart = nowMs;
    }
    // Taken before the window test, so the frame that closes a window still counts in it; one
    // arriving at exactly 1000 ms does.
    m_Slowest = std::max(m_Slowest, micros);
    if (nowMs - m_WindowStart >= kWindowMs) {
        m_ShownSlowest = m_Slowest;
        m_Slowest = 0;
        m_WindowStart = nowMs;
    } else {
        m_ShownSlowest = std::max(m_ShownSlowest, micros);
    }
    char line[80];
    std::snprintf(line, sizeof line, "Update: %.1f ms  slowest %.1f ms", double(micros) / 1000.0,
                  double(m_ShownSlowest) / 1000.0);
    m_Line = line;
}
