// When a HUD panel shows, slides out or vanishes at once for the conditions that hold.
#include "code/brantle/hud/HudPanelPriority.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t Bit(int32_t slot)
{
    return 1u << slot;
}

TEST(HudPanelPriorityTest, AFreshPanelIsNotAttachedThenHiddenThenShownOnItsFirstUpdate)
{
    HudPanelPriority panel;
    EXPECT_EQ(panel.GetStatus(), kHPS_NotAttached);
    panel.Apply(0);
    EXPECT_EQ(panel.GetStatus(), kHPS_NotAttached);
    panel.Attach();
    EXPECT_EQ(panel.GetStatus(), kHPS_Hidden);
    EXPECT_EQ(panel.GetLevel(), kHPL_HideNow);
    panel.Apply(0);
    EXPECT_EQ(panel.GetLevel(), kHPL_Show);
    EXPECT_EQ(panel.GetStatus(), kHPS_Shown);
}

TEST(HudPanelPriorityTest, TheStrongestConditionSetsTheLevel)
{
    struct Case
    {
        uint32_t conditions;
        int32_t weaponPanelSlot;
        int32_t level;
    };
    const Case cases[] = {
        {Bit(kHPC_WeaponPanelOpen), 3, kHPL_HideNow}, {Bit(kHPC_WeaponPanelOpen), 0, kHPL_Show},
        {Bit(kHPC_GameOver), 3, kHPL_AnimateOut},     {Bit(kHPC_GameOver) | Bit(kHPC_ChatOpen), 3, kHPL_HideNow},
        {Bit(kHPC_NotWanted), 3, kHPL_AnimateOut},    {0xFFFFFFFFu, 0, kHPL_HideNow},
    };
    for (const Case& c : cases) {
        HudPanelPriority panel;
        panel.Attach();
        panel.Apply(0);
        panel.SetPriority(kHPC_WeaponPanelOpen, c.weaponPanelSlot);
        panel.Apply(c.conditions);
        EXPECT_EQ(panel.GetLevel(), c.level) << c.conditions;
    }
}

TEST(HudPanelPriorityTest, APanelHiddenAtOnceStaysHiddenUntilNothingHolds)
{
    HudPanelPriority panel;
    panel.Attach();
    panel.Apply(0);
    panel.Apply(Bit(kHPC_EfmvBorders) | Bit(kHPC_GameOver));
    EXPECT_EQ(panel.GetLevel(), kHPL_HideNow);
    panel.Apply(Bit(kHPC_GameOver)); // weaker now, but it does not slide out again
    EXPECT_EQ(panel.GetLevel(), kHPL_HideNow);
    panel.Apply(0);
    EXPECT_EQ(panel.GetLevel(), kHPL_Show);
}

TEST(HudPanelPriorityTest, TheWantedFlagAndOutOfRangeSlotsBehave)
{
    HudPanelPriority panel;
    panel.Attach();
    panel.SetWanted(false);
    panel.Apply(0);
    EXPECT_EQ(panel.GetLevel(), kHPL_HideNow); // 3 -> 2 stays 3
    panel.SetWanted(true);
    panel.Apply(0);
    EXPECT_EQ(panel.GetLevel(), kHPL_Show);
    panel.SetWanted(false);
    panel.Apply(0);
    EXPECT_EQ(panel.GetStatus(), kHPS_Hidden);
    EXPECT_EQ(panel.GetLevel(), kHPL_AnimateOut);
    panel.SetPriority(kHPC_NotWanted, 7); // above 3 changes nothing
    panel.Apply(0);
    EXPECT_EQ(panel.GetLevel(), kHPL_AnimateOut);
    panel.SetPriority(-1, 3);
    panel.SetPriority(kHPC_Count, 3);
    EXPECT_EQ(panel.GetPriority(kHPC_Count), 0);
    panel.ResetPriorities();
    EXPECT_EQ(panel.GetPriority(kHPC_NotWanted), 2);
    EXPECT_EQ(panel.GetPriority(kHPC_GameOver), 2);
    EXPECT_EQ(panel.GetPriority(kHPC_WeaponHelpOpen), 3);
}

} // namespace
