#pragma once
// Rests the main thread between frames, so an idle game does not draw as fast as the machine
// allows: each Rest sleeps for what is left of the period since the previous Rest returned, then
// notes the time. A frame that took the whole period or longer is not held back, and nothing
// is made up for it later. Frame timing only: game logic never sees it.
#include <cstdint>

class ZefFramePacer
{
public:
    // The first call only notes the time. Returns the microseconds slept.
    uint64_t Rest(uint32_t periodMs);
    // The next Rest only notes the time again (after a pause, a display change or a load).
    void Reset() { m_Started = false; }

private:
    uint64_t m_LastMicros = 0;
    bool m_Started = false;
};
