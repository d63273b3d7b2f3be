#pragma once
// HudPanelPriority: the one object every HUD panel embeds to decide, each frame, whether it is on
// screen, sliding out or gone at once. Nine blocking conditions each carry a per-panel priority;
// the strongest condition that holds sets the level (1 show, 2 slide out, 3 hide now).
// Showing runs the panel's In clip, animating out its Out clip, and hiding at once poses it at
// the end of Out: the clips ("In_<panel>", "Out_<panel>" of the holder "HUD.Anims") move the
// holder's "locator1" along x from 1 (all the way out) to 0 (in place) and back, and the panel
// slides by that share of its slide. Without the holder (no display, or data without the clips)
// the panel slides in over kInMs and out over kOutMs, a change of mind half way turning the slide
// back from where it stands. The panel adds GetOffsetX/Y to its place.
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdint>

// How far from the screen's middle a panel's pieces may stand: the 640 x 480 HUD screen and a
// whole slide beyond its edge, so a sliding panel leaves the screen instead of piling up on it.
constexpr float kHudReachX = 320.0f + 480.0f;
constexpr float kHudReachY = 240.0f + 480.0f;

enum HudPanelCondition : int32_t
{
    kHPC_HotSeatTimer = 0,
    kHPC_NotWanted = 1,
    kHPC_EfmvBorders = 2,
    kHPC_WeaponPanelOpen = 3,
    kHPC_GameOver = 4,
    kHPC_ChatOpen = 5,
    kHPC_PauseMenu = 6,
    kHPC_SuperBomber = 7,
    kHPC_WeaponHelpOpen = 8,
    kHPC_Count = 9,
};

enum HudPanelLevel : int32_t
{
    kHPL_NotAttached = 0,
    kHPL_Show = 1,
    kHPL_AnimateOut = 2,
    kHPL_HideNow = 3,
};

enum HudPanelStatus : int32_t
{
    kHPS_Shown = 0,
    kHPS_Hidden = 1,
    kHPS_ComingIn = 2,
    kHPS_GoingOut = 3,
    kHPS_NotAttached = 4,
};

class HudPanelPriority
{
public:
    static constexpr uint32_t kInMs = 400;
    static constexpr uint32_t kOutMs = 300;

    HudPanelPriority();

    // The panel takes part from now on, hidden until its first update. With a panel name its
    // comings and goings are the holder's clips "In_<panel>" and "Out_<panel>" (of the resource
    // named, "HUD.Anims" by default) when the data has them.
    void Attach(const char* panel = nullptr, const char* resource = nullptr);
    // Whether the panel's In and Out clips move it (else the fixed slide does).
    bool HasClips() const { return m_Holder.Get() != nullptr; }
    void SetPriority(int32_t slot, int32_t value);
    void ResetPriorities();
    void SetWanted(bool wanted) { m_Wanted = wanted; }
    bool IsWanted() const { return m_Wanted; }
    int32_t GetPriority(int32_t slot) const;
    int32_t GetLevel() const { return m_Level; }
    // On screen: shown, sliding in or still sliding out.
    bool IsVisible() const { return m_Level == kHPL_Show || (m_Level == kHPL_AnimateOut && m_Progress < 1.0f); }

    // A panel with a name writes its comings and goings to the information log ("HUD panel
    // <name> slides in", "... is in", "... slides out", "... is out", "... hides at once").
    void SetName(const char* name) { m_Name = name; }

    // Where the panel stands when it is all the way out, from its place on screen (HUD units).
    void SetSlide(float dx, float dy);
    // Off screen beyond the nearer side edge, from a panel placed at x.
    void SetSlideFromPlace(float x);
    float GetOffsetX() const { return m_Out * m_SlideX; }
    float GetOffsetY() const { return m_Out * m_SlideY; }
    // How far out the panel stands: 0 in place, 1 all the way out.
    float GetOutFraction() const { return m_Out; }

    // Reads the conditions from the match's values and applies them at now, the time the owning
    // panel's Update was given.
    void Update(uint32_t now);
    // Applies the conditions given as bits (1 << slot) at time now (ms); the wanted flag adds
    // its own. Without a time the task manager's is taken.
    void Apply(uint32_t conditions, uint32_t now);
    void Apply(uint32_t conditions);
    // Shown once the slide in has ended, hidden once the slide out has.
    HudPanelStatus GetStatus() const;

    // The conditions that the match's values say hold now, without the wanted flag.
    static uint32_t ReadConditions();

private:
    // Starts a slide at now from where the panel stands.
    void StartSlide(uint32_t now, bool in);
    void Advance(uint32_t now);
    void Log(const char* what) const;
    // The holder's clips: made at attach time, when the data has both.
    void AttachClips(const char* panel, const char* resource);
    // Poses the holder at the clip's time (seconds), the other clip let go.
    void PoseClip(uint32_t clip, float seconds);
    void PoseHidden();
    // How far out the clip playing has put the locator: 0 in place, 1 all the way out.
    float ClipOut() const;

    int32_t m_Priority[kHPC_Count];
    int32_t m_Level = kHPL_NotAttached;
    bool m_Wanted = true;
    uint32_t m_SlideStart = 0; // when the running slide began
    float m_Progress = 1.0f;   // of the running slide, 0 to 1
    float m_Out = 1.0f;        // 0 in place, 1 all the way out
    float m_From = 1.0f;       // how far out the running slide began
    float m_SlideX = -480.0f, m_SlideY = 0.0f;
    const char* m_Name = nullptr;            // a literal of the owning panel's
    ZefPtr<XGraphicalInstanceCore> m_Holder; // the clips' holder; none: the fixed slide
    uint32_t m_InClip = 0, m_OutClip = 0;
    float m_ClipStart = 0.0f; // seconds into the running clip at which it took over
};
