#pragma once
// HudPanelPriority: the one object every HUD panel embeds to decide, each frame, whether it is on
// screen, sliding out or gone at once. Nine blocking conditions each carry a per-panel priority;
// the strongest condition that holds sets the level (1 show, 2 slide out, 3 hide now).
#include <cstdint>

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
    HudPanelPriority();

    // The panel takes part from now on, hidden until its first update.
    void Attach();
    void SetPriority(int32_t slot, int32_t value);
    void ResetPriorities();
    void SetWanted(bool wanted) { m_Wanted = wanted; }
    bool IsWanted() const { return m_Wanted; }
    int32_t GetPriority(int32_t slot) const;
    int32_t GetLevel() const { return m_Level; }
    bool IsVisible() const { return m_Level == kHPL_Show; }

    // Reads the conditions from the match's values and applies them.
    void Update();
    // Applies the conditions given as bits (1 << slot); the wanted flag adds its own.
    void Apply(uint32_t conditions);
    // Clips run instantly here: a panel shows once it is level 1 and hides once it left it.
    HudPanelStatus GetStatus() const;

    // The conditions that the match's values say hold now, without the wanted flag.
    static uint32_t ReadConditions();

private:
    int32_t m_Priority[kHPC_Count];
    int32_t m_Level = kHPL_NotAttached;
    bool m_Wanted = true;
};
