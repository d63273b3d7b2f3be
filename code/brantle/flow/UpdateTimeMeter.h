#pragma once
// How long the game's tasks took to update, for the on-screen line "/DEBUGUPDATE" asks for: the
// last frame's time and the slowest frame of the last whole second, so a hitch stays readable
// for a second instead of one frame. For people only: nothing of the match reads it.
#include <cstdint>
#include <string>

class UpdateTimeMeter
{
public:
    // One frame's task update took this many microseconds; the frame's time in milliseconds.
    void Add(uint32_t nowMs, uint64_t micros);
    // "Update: <last> ms  slowest <n> ms" (milliseconds with one decimal).
    const std::string& GetLine() const { return m_Line; }
    uint64_t GetSlowestMicros() const { return m_ShownSlowest; }

    static constexpr uint32_t kWindowMs = 1000;

private:
    bool m_Started = false;
    uint32_t m_WindowStart = 0;
    uint64_t m_Slowest = 0;      // of the window being measured
    uint64_t m_ShownSlowest = 0; // of the last whole window (or the one so far before that)
    std::string m_Line;
};
