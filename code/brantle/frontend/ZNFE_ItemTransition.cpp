/*
 * Plays an item's animation clip as a pose worked out from a step count. Play looks up the clip's
 * length with ZNFE_ClipSteps and resets the counters, Advance turns the clock into whole steps
 * that use up the delay first and then the clip, and GetPose hands the progress to ZNFE_ClipPose.
 * A clip number of 0 means idle, and Stop returns to that state both on request and when a clip
 * that does not loop runs out.
 */
#include "code/brantle/frontend/ZNFE_ItemTransition.h"

#include "code/brantle/data/frontend/ZNFE_BaseItemDesc.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kClipPi = 3.14159265f;
// How far a sliding item starts or ends off its place: beyond the 640-wide screen.
constexpr float kClipSlide = 700.0f;

// Fast at first, then slowing: t = 0.5 already gives 0.75.
float ClipEaseOut(float t)
{
    return 1.0f - (1.0f - t) * (1.0f - t);
}

// From 0 past 1 and back, settling at 1.
float ClipSpring(float t)
{
    // The cosine swings one and a half times while the squared factor shrinks to 0: t = 1/3 gives
    // about 1.44, t = 2/3 about 0.89, and t = 1 exactly 1.
    return 1.0f - (1.0f - t) * (1.0f - t) * ZefDetCos(3.0f * kClipPi * t);
}

ZNFE_ItemPose ClipScaled(float sx, float sy)
{
    ZNFE_ItemPose pose;
    pose.ScaleX = sx;
    pose.ScaleY = sy;
    return pose;
}

ZNFE_ItemPose ClipMoved(float x)
{
    ZNFE_ItemPose pose;
    pose.X = x;
    return pose;
}

} // namespace

// A clip needs a length here to play at all, so a new pose in ZNFE_ClipPose also needs its entry
// in this switch. 15 steps last 300 ms. kANIM_Title_Scroll and kANIM_Reset have a length but no
// pose of their own, so the item rests while they run.
uint32_t ZNFE_ClipSteps(uint32_t clip)
{
    switch (clip) {
    case kANIM_Click:
        return 10;
    case kANIM_Click_Error:
    case kANIM_In_ScaleY:
    case kANIM_In_Flipy:
    case kANIM_In_TitleUnderline:
    case kANIM_In_ToolTip:
    case kANIM_In_Speech:
    case kANIM_In_Chat:
    case kANIM_Out_ScaleX:
    case kANIM_Out_ScaleXY:
    case kANIM_Out_ScaleY:
    case kANIM_Out_Speech:
    case kANIM_Out_TitleUnderline:
    case kANIM_Out_ToolTip:
    case kANIM_Out_Chat:
    case kANIM_In_SlideX:
    case kANIM_In_Next:
    case kANIM_In_Prev:
    case kANIM_Out_Next:
    case kANIM_Out_Prev:
        return 15;
    case kANIM_In_BigBounce:
    case kANIM_In_ScaleHitXY:
    case kANIM_In_SpringX:
    case kANIM_In_SpringXY:
        return 20;
    case kANIM_Highlight:
    case kANIM_Wide_Highlight:
        return 40;
    case kANIM_Title_Scroll:
        return 50;
    case kANIM_Reset:
        return 1;
    default:
        return 0;
    }
}

ZNFE_ItemPose ZNFE_ClipPose(uint32_t clip, float t)
{
    // Only a NaN differs from itself; clamp would pass it on, so it counts as the end of the clip.
    t = t == t ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
    const float in = ClipEaseOut(t);
    // Slow at first, then faster, from 1 down to 0: t = 0.5 gives 0.75.
    const float out = 1.0f - t * t;
    switch (clip) {
    case kANIM_Click: {
        // Shrinks to 0.92 at the middle of the clip and is back at 1 by its end.
        const float s = 1.0f - 0.08f * ZefDetSin(kClipPi * t);
        return ClipScaled(s, s);
    }
    case kANIM_Click_Error:
        // Two full swings left and right, under 6 units and fading to nothing at t = 1.
        return ClipMoved(6.0f * ZefDetSin(4.0f * kClipPi * t) * (1.0f - t));
    case kANIM_Highlight: {
        // A breath, under a pixel at a button's size: the focus shows by the frame's look.
        const float s = 1.0f + 0.005f * ZefDetSin(2.0f * kClipPi * t);
        return ClipScaled(s, s);
    }
    case kANIM_Wide_Highlight:
        return ClipScaled(1.0f + 0.005f * ZefDetSin(2.0f * kClipPi * t), 1.0f);
    case kANIM_In_BigBounce: {
        // Reaches 1 at t = 0.5, overshoots to about 1.11 at t = 0.75 and comes back to 1.
        const float s = in + 0.25f * ZefDetSin(kClipPi * t);
        return ClipScaled(s, s);
    }
    case kANIM_In_Flipy:
    case kANIM_In_ScaleY:
        return ClipScaled(1.0f, in);
    case kANIM_In_Next:
        // Comes in from the right: 700 at the start, 175 at t = 0.5, 0 at the end. The previous
        // and slide clips mirror this from the left.
        return ClipMoved(kClipSlide * (1.0f - in));
    case kANIM_In_Prev:
    case kANIM_In_SlideX:
        return ClipMoved(-kClipSlide * (1.0f - in));
    case kANIM_In_ScaleHitXY:
    case kANIM_In_SpringXY: {
        const float s = ClipSpring(t);
        return ClipScaled(s, s);
    }
    case kANIM_In_SpringX:
        return ClipScaled(ClipSpring(t), 1.0f);
    case kANIM_In_TitleUnderline:
        return ClipScaled(in, 1.0f);
    case kANIM_In_Speech:
    case kANIM_In_ToolTip:
    case kANIM_In_Chat:
        return ClipScaled(in, in);
    case kANIM_Out_Next:
        return ClipMoved(-kClipSlide * t * t);
    case kANIM_Out_Prev:
        return ClipMoved(kClipSlide * t * t);
    case kANIM_Out_ScaleX:
    case kANIM_Out_TitleUnderline:
        return ClipScaled(out, 1.0f);
    case kANIM_Out_ScaleY:
        return ClipScaled(1.0f, out);
    case kANIM_Out_ScaleXY:
    case kANIM_Out_Speech:
    case kANIM_Out_ToolTip:
    case kANIM_Out_Chat:
        return ClipScaled(out, out);
    default:
        return ZNFE_ItemPose{};
    }
}

void ZNFE_ItemTransition::Play(uint32_t clip, uint32_t delayMs, bool transition, bool loop, uint32_t nowMs)
{
    const uint32_t steps = ZNFE_ClipSteps(clip);
    if (steps == 0) {
        Stop();
        return;
    }
    m_Clip = clip;
    m_Steps = steps;
    m_Step = 0;
    // Rounded down to whole steps: 50 ms gives 2, and a delay under 20 ms gives none, so the clip
    // is active at once and Advance never reports it as becoming so.
    m_DelaySteps = std::min(delayMs, kLongestDelayMs) / kStepMs;
    m_LastStep = nowMs;
    m_Transition = transition ? 1 : 0;
    m_Loop = loop ? 1 : 0;
    // Cleared for each new clip, so SetParked has to come after Play.
    m_Parked = 0;
}

void ZNFE_ItemTransition::Stop()
{
    m_Clip = 0;
    m_Steps = 0;
    m_Step = 0;
    m_DelaySteps = 0;
    m_Transition = 0;
    m_Loop = 0;
    m_Parked = 0;
}

bool ZNFE_ItemTransition::Advance(uint32_t nowMs)
{
    if (m_Clip == 0)
        return false;
    // Unsigned subtraction stays right when the millisecond clock wraps round to 0.
    uint32_t elapsed = nowMs - m_LastStep;
    if (elapsed > kLongestElapsedMs)
        elapsed = kLongestElapsedMs;
    if (elapsed < kStepMs)
        return false;
    // The part of a step left over is kept for the next call: 50 ms runs 2 steps and leaves 10 ms.
    // Time above the cap is dropped.
    m_LastStep = nowMs - elapsed % kStepMs;
    bool becameActive = false;
    for (uint32_t n = elapsed / kStepMs; n > 0 && m_Clip != 0; --n) {
        if (m_DelaySteps > 0) {
            // Steps left after the delay go to the clip in the same call. With 2 delay steps and
            // 60 ms due, the third step moves m_Step to 1 and the call still returns true.
            becameActive = --m_DelaySteps == 0;
            continue;
        }
        // m_Step never rests at m_Steps, so a 15-step clip last shows t = 14/15. After that a loop
        // starts again from 0, and any other clip stops and gives the rest pose.
        if (++m_Step < m_Steps)
            continue;
        if (m_Loop != 0)
            m_Step = 0;
        else
            Stop();
    }
    return becameActive;
}

ZNFE_ItemPose ZNFE_ItemTransition::GetPose() const
{
    if (m_Clip == 0)
        return ZNFE_ItemPose{};
    // The first pose is held during the delay. The division never meets 0, because Play refuses a
    // clip of no length.
    return ZNFE_ClipPose(m_Clip, m_DelaySteps > 0 ? 0.0f : float(m_Step) / float(m_Steps));
}
