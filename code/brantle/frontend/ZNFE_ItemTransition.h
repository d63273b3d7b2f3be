#pragma once
// An item's clip: the front end's named clips (an item sliding or springing in, scaling out, a
// click, the looping highlight) played as a pose of the item (an offset from its place and a
// scale about its centre) that the menu graphic applies to the item and everything under it.
// Clips run in whole 20 ms steps of the front end's clock, at most five steps per advance, so a
// stalled frame does not skip a clip; a clip may wait a delay before it becomes active. An
// incoming clip keeps the item out of view (parked) until it is active. Main thread only.
#include <cstdint>

struct ZNFE_ItemPose
{
    float X = 0.0f;
    float Y = 0.0f;
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;
};

// The length of a clip (a ZNFE_ControlAnimsEnum value) in 20 ms steps; 0 for none or unknown.
uint32_t ZNFE_ClipSteps(uint32_t clip);
// The pose of a clip at progress t (0 to 1, held in range); the rest pose for none or unknown.
ZNFE_ItemPose ZNFE_ClipPose(uint32_t clip, float t);

class ZNFE_ItemTransition
{
public:
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestElapsedMs = 100;
    // Delays from the data are held to this, so a clip never waits for ever.
    static constexpr uint32_t kLongestDelayMs = 10000;

    // Starts a clip (a clip of no length stops the running one). A transition clip is an item's
    // coming or going; a looping clip runs until stopped.
    void Play(uint32_t clip, uint32_t delayMs, bool transition, bool loop, uint32_t nowMs);
    void Stop();
    // Runs the steps due by now; true when the clip became active during this call.
    bool Advance(uint32_t nowMs);

    bool IsPlaying() const { return m_Clip != 0; }
    bool IsTransition() const { return m_Clip != 0 && m_Transition != 0; }
    // The clip's delay is over.
    bool IsActive() const { return m_Clip != 0 && m_DelaySteps == 0; }
    bool IsLooping() const { return m_Loop != 0; }
    void SetLooping(bool on) { m_Loop = on ? 1 : 0; }
    uint32_t GetClip() const { return m_Clip; }
    // Parked: an incoming transition waits for its delay.
    bool IsParked() const { return m_Parked != 0 && m_DelaySteps != 0; }
    void SetParked(bool on) { m_Parked = on ? 1 : 0; }
    ZNFE_ItemPose GetPose() const;

private:
    uint32_t m_Clip = 0;
    uint32_t m_Steps = 0;
    uint32_t m_Step = 0;
    uint32_t m_DelaySteps = 0;
    uint32_t m_LastStep = 0;
    uint8_t m_Transition = 0;
    uint8_t m_Loop = 0;
    uint8_t m_Parked = 0;
};
