#pragma once
// The turn clock's sounds and the Gribs' hurry calls: slow ticking that swells over seconds 15 to
// 6, fast ticking over the last five, silence otherwise and during cut-scenes; the acting
// triggers go out as 15 and 5 seconds are first shown. Each change is written to the information
// log ("HUD clock: ..."), so a match without sound can still be followed. With sound off the
// ticking is left out and the triggers still go.
#include <cstdint>

class HudClockTicking
{
public:
    static constexpr int32_t kSlowFrom = 15; // seconds left when the slow ticking starts
    static constexpr int32_t kFastFrom = 5;  // and the fast one
    static constexpr float kSlowSwell = 0.11f;

    HudClockTicking() = default;
    ~HudClockTicking();
    HudClockTicking(const HudClockTicking&) = delete;
    HudClockTicking& operator=(const HudClockTicking&) = delete;

    // A new second n is shown. quiet: a cut-scene plays, no ticking starts.
    void OnSecond(int32_t n, bool quiet);
    // Both tickings stop (the digits are gone, or a cut-scene plays).
    void Stop();
    // The ticking is heard where the player is: each frame it moves with the listener.
    void FollowListener();

    bool IsSlowPlaying() const { return m_Slow != 0; }
    bool IsFastPlaying() const { return m_Fast != 0; }
    float GetSlowVolume() const { return m_SlowVolume; }

private:
    void StopSlow();
    void StopFast();
    uint32_t m_Slow = 0, m_Fast = 0; // sound handles, 0 for none
    float m_SlowVolume = 0.0f;
};
