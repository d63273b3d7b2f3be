#pragma once
// Frame rate over a sliding window of the last N ticks; the application shell keeps one of 100.
#include <cstdint>
#include <vector>

class ZefFrameTimer
{
public:
    // windowSize 0 makes a timer that only counts frames.
    explicit ZefFrameTimer(uint32_t windowSize = 100);

    void Reset();
    // Once per frame, at the current engine time.
    void Tick();
    // Same at a given time in milliseconds (low 32 bits of the engine clock).
    void Tick(uint32_t nowMs);

    // Frames per second over the window; 0 while no time has been measured.
    float GetFrameRate() const;

    void SetFrameCounter(uint32_t frames) { m_FrameCounter = frames; }
    uint32_t GetFrameCounter() const { return m_FrameCounter; }
    void SetLastTickTime(uint32_t nowMs) { m_LastTickTime = nowMs; }
    uint32_t GetWindowSize() const { return uint32_t(m_Window.size()); }

private:
    struct Slot
    {
        uint32_t Frames;
        float Milliseconds;
    };

    std::vector<Slot> m_Window;
    uint32_t m_FrameSum = 0;
    float m_MillisecondSum = 0.0f;
    uint32_t m_NextSlot = 0;
    int64_t m_LastTickFrames = -1; // -1: no tick yet
    uint32_t m_LastTickTime = 0;
    uint32_t m_FrameCounter = 0;
};
