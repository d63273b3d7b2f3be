// When a HUD panel shows, slides out or vanishes at once for the conditions that hold.
#include "code/brantle/hud/HudPanelPriority.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr uint32_t Bit(int32_t slot)
{
    return 1u << slot;
}

TEST(HudPanelPriorityTest, AFreshPanelIsNotAttachedThenHiddenThenSlidesInOnItsFirstUpdate)
{
    HudPanelPriority panel;
    panel.SetSlide(-400.0f, 0.0f);
    EXPECT_EQ(panel.GetStatus(), kHPS_NotAttached);
    panel.Apply(0, 1000);
    EXPECT_EQ(panel.GetStatus(), kHPS_NotAttached);
    panel.Attach();
    EXPECT_EQ(panel.GetStatus(), kHPS_Hidden);
    EXPECT_EQ(panel.GetLevel(), kHPL_HideNow);
    EXPECT_FLOAT_EQ(panel.GetOffsetX(), -400.0f); // hidden where sliding out ends
    panel.Apply(0, 1000);
    EXPECT_EQ(panel.GetLevel(), kHPL_Show);
    EXPECT_EQ(panel.GetStatus(), kHPS_ComingIn);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_FLOAT_EQ(panel.GetOffsetX(), -400.0f);
    panel.Apply(0, 1000 + HudPanelPriority::kInMs / 4);
    EXPECT_FLOAT_EQ(panel.GetOffsetX(), -300.0f);
    EXPECT_EQ(panel.GetStatus(), kHPS_ComingIn);
    panel.Apply(0, 1000 + HudPanelPriority::kInMs);
    EXPECT_FLOAT_EQ(panel.GetOffsetX(), 0.0f);
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 0.0f);
    EXPECT_EQ(panel.GetStatus(), kHPS_Shown);
}

TEST(HudPanelPriorityTest, SlidingOutTakesThePanelAwayAndAChangeOfMindTurnsItBackFromWhereItStands)
{
    HudPanelPriority panel;
    panel.SetSlide(0.0f, 200.0f);
    panel.Attach();
    panel.Apply(0, 0);
    panel.Apply(0, HudPanelPriority::kInMs); // in place
    const uint32_t t = 5000;
    panel.Apply(1u << kHPC_GameOver, t); // priority 2: slide out
    EXPECT_EQ(panel.GetStatus(), kHPS_GoingOut);
    EXPECT_TRUE(panel.IsVisible());
    panel.Apply(1u << kHPC_GameOver, t + HudPanelPriority::kOutMs / 2);
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 100.0f);
    // Half way out the condition goes: the panel slides back in from half way, over half the time.
    panel.Apply(0, t + HudPanelPriority::kOutMs / 2);
    EXPECT_EQ(panel.GetStatus(), kHPS_ComingIn);
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 100.0f);
    panel.Apply(0, t + HudPanelPriority::kOutMs / 2 + HudPanelPriority::kInMs / 4);
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 50.0f);
    panel.Apply(0, t + HudPanelPriority::kOutMs / 2 + HudPanelPriority::kInMs / 2);
    EXPECT_EQ(panel.GetStatus(), kHPS_Shown);
    // All the way out it is no longer drawn.
    panel.Apply(1u << kHPC_GameOver, t + 2000);
    panel.Apply(1u << kHPC_GameOver, t + 2000 + HudPanelPriority::kOutMs);
    EXPECT_EQ(panel.GetStatus(), kHPS_Hidden);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 200.0f);
    // Hiding at once jumps to the end; a clock set back moves nothing.
    panel.Apply(0, t + 3000);
    panel.Apply(1u << kHPC_PauseMenu, t + 3100);
    EXPECT_EQ(panel.GetStatus(), kHPS_Hidden);
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 200.0f);
    panel.Apply(0, t + 4000);
    panel.Apply(0, 10);
    EXPECT_EQ(panel.GetStatus(), kHPS_ComingIn);
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 200.0f);
    // Hostile slides stay within a screen and a half.
    panel.SetSlide(std::numeric_limits<float>::quiet_NaN(), 1e30f);
    EXPECT_FLOAT_EQ(panel.GetOffsetX(), 0.0f);
    EXPECT_FLOAT_EQ(panel.GetOffsetY(), 720.0f);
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
    EXPECT_EQ(panel.GetStatus(), kHPS_Hidden); // it had not begun to come in: nothing to slide out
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
