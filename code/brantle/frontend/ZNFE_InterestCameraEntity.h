#pragma once
// ZNFE_InterestCameraEntity: the front-end camera follows the focus. The menus are drawn through
// the screen camera; the item in focus publishes where it stands as "ZNFE.InterestPosition" (held
// still while a pop-up is open, so the camera keeps looking where it was). This entity turns the
// camera a little towards that point, eased in 20 ms steps of the front end's clock, so the menus
// lean after the focus. The turn is kept within one unit of the 640 x 480 screen (a pixel or two of
// the window): every button stays whole where its data puts it, and the pointer's tests add the
// lean back (ZNFE_GetCameraLean).
// The main menu's services make it by class name; on its clean-up the camera looks straight at the
// screen's middle again (in a match the HUD is drawn through it). Presentation only, main thread.
#include "engine/kernel/tasks/Entity.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class ZNFE_InterestCameraEntity : public Entity
{
    ZEF_DECLARE_CLASS(ZNFE_InterestCameraEntity, Entity, "{58380cd2-d6cf-471f-a341-60cf55e2638e}")
public:
    // The share of the point's distance from the middle that the camera turns towards.
    static constexpr float kShare = 0.005f;
    // The farthest the camera's target leaves the middle, in units of the screen.
    static constexpr float kMostLean = 1.0f;
    // The share of what is left that one step covers, and the distance at which it arrives.
    static constexpr float kEase = 0.1f;
    static constexpr float kArrived = 0.02f;
    static constexpr uint32_t kStepMs = 20;
    static constexpr uint32_t kLongestFrameMs = 100;

    ZefResult HandleMessage(TaskMessage* message) override;
    int32_t Update(uint32_t timeMs) override;
    // Runs the whole 20 ms steps of the front end's clock up to now (at most five).
    void Advance(uint32_t nowMs);
    const XVector3& GetLean() const { return m_Lean; }

    // Where the camera looks for a point of interest: kShare of the way, at most kMostLean away.
    static XVector3 LeanFor(const XVector3& interest);
    // One step of the lean towards the goal.
    static XVector3 EaseStep(const XVector3& lean, const XVector3& goal);

private:
    void Step();
    void Aim() const;

    XVector3 m_Lean{0.0f, 0.0f, 0.0f};
    uint32_t m_LastStep = 0;
};

// How far the front-end camera looks off the screen's middle now (zero when no follower runs): a
// point under the pointer lies this much further along in the menus' space.
XVector3 ZNFE_GetCameraLean();
