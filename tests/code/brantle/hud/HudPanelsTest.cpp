// The clock and the wind meter as the match's values give them, and hiding with the weapon panel.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/HudClockEntity.h"
#include "code/brantle/hud/WindMeterEntity.h"

#include <limits>

namespace {

class HudPanelsFixture : public GameDataFixture
{
protected:
    void SetUp() override
    {
        GameDataFixture::SetUp();
        m_Tasks = std::make_unique<KernelFixtureBase>();
        for (const char* name : {"TurnTimeRemaining", "RoundTimeRemaining", "RoundTime", "ClockDisplayMode",
                                 "WeaponPanel.Open", "FCS.GameOver", "EFMV.BordersActive"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), int32_t(0), kMatchSection, 0), S_OK);
        EXPECT_EQ(m_Manager->AddResource(XString("ElapsedRoundTime"), uint32_t(0), kMatchSection, 0), S_OK);
        for (const char* name : {"Wind.Speed", "Wind.Direction", "Wind.MaxSpeed"})
            EXPECT_EQ(m_Manager->AddResource(XString(name), 0.0f, kMatchSection, 0), S_OK);
    }
    void TearDown() override
    {
        m_Tasks.reset();
        GameDataFixture::TearDown();
    }
    template <class Panel> Panel* Make()
    {
        ZefPtr<Panel> panel(static_cast<Panel*>(Panel::sClass.CreateInstance()));
        EXPECT_NE(m_Tasks->m_Manager->AddTask(panel.Get()), kNoTask);
        return panel.Get();
    }
    void Set(const char* name, int32_t value) { EXPECT_EQ(ZNSetDataInt(name, value), S_OK) << name; }
    void SetFloat(const char* name, float value) { EXPECT_EQ(ZNSetDataFloat(name, value), S_OK) << name; }

    std::unique_ptr<KernelFixtureBase> m_Tasks;
};

TEST_F(HudPanelsFixture, TheClockShowsTheTurnSecondsAndTheRoundTime)
{
    HudClockEntity* clock = Make<HudClockEntity>();
    EXPECT_EQ(clock->GetPanel().GetStatus(), kHPS_Hidden);
    Set("ClockDisplayMode", 2);
    Set("TurnTimeRemaining", 5200);
    Set("RoundTime", 600000);
    Set("RoundTimeRemaining", 65400);
    (void)clock->Update(20);
    EXPECT_EQ(clock->GetPanel().GetStatus(), kHPS_Shown);
    EXPECT_TRUE(clock->GetTurnText().IsVisible());
    EXPECT_EQ(clock->GetTurnText().GetText(), "6");
    EXPECT_TRUE(clock->GetRoundText().IsVisible());
    EXPECT_EQ(clock->GetRoundText().GetText(), "01:05");
    EXPECT_FALSE(clock->GetHundredthsText().IsVisible());

    // Between turns the digits go; hostile times read as none left.
    Set("ClockDisplayMode", 0);
    Set("RoundTimeRemaining", std::numeric_limits<int32_t>::min());
    (void)clock->Update(40);
    EXPECT_FALSE(clock->GetTurnText().IsVisible());
    EXPECT_EQ(clock->GetRoundText().GetText(), "00:00");

    // The open weapon panel hides the clock at once; closing it brings it back.
    Set("WeaponPanel.Open", 1);
    (void)clock->Update(60);
    EXPECT_EQ(clock->GetPanel().GetLevel(), kHPL_HideNow);
    EXPECT_FALSE(clock->GetRoundText().IsVisible());
    Set("WeaponPanel.Open", 0);
    (void)clock->Update(80);
    EXPECT_TRUE(clock->GetRoundText().IsVisible());
}

TEST_F(HudPanelsFixture, TheClockCountsUpWithoutARoundLength)
{
    HudClockEntity* clock = Make<HudClockEntity>();
    EXPECT_EQ(ZNSetDataInt("ElapsedRoundTime", 125000), S_OK);
    (void)clock->Update(20);
    EXPECT_EQ(clock->GetRoundText().GetText(), "02:05");
}

TEST_F(HudPanelsFixture, TheWindMeterShowsTheStrengthAndStaysWithTheWeaponPanelOpen)
{
    WindMeterEntity* wind = Make<WindMeterEntity>();
    SetFloat("Wind.MaxSpeed", 0.002f);
    SetFloat("Wind.Speed", 0.001f);
    SetFloat("Wind.Direction", 0.0f);
    Set("WeaponPanel.Open", 1);
    (void)wind->Update(20);
    EXPECT_EQ(wind->GetPanel().GetStatus(), kHPS_Shown);
    EXPECT_EQ(wind->GetFigureText().GetText(), "05");
    EXPECT_EQ(wind->GetArrowText().GetText(), ">>>"); // no world camera: +x is the screen's right
    EXPECT_TRUE(wind->GetFigureText().IsVisible());

    const float nan = std::numeric_limits<float>::quiet_NaN();
    SetFloat("Wind.Speed", nan);
    SetFloat("Wind.Direction", nan);
    (void)wind->Update(40);
    EXPECT_EQ(wind->GetFigureText().GetText(), "00");
    EXPECT_EQ(wind->GetArrowText().GetText(), "");

    SetFloat("Wind.Speed", 1.0f); // far past its maximum
    SetFloat("Wind.Direction", 3.14159265f);
    (void)wind->Update(60);
    EXPECT_EQ(wind->GetFigureText().GetText(), "10");
    EXPECT_EQ(wind->GetArrowText().GetText(), "<<<<<");

    Set("FCS.GameOver", 1); // the end of the game slides it out
    (void)wind->Update(80);
    EXPECT_EQ(wind->GetPanel().GetLevel(), kHPL_AnimateOut);
    EXPECT_FALSE(wind->GetFigureText().IsVisible());
}

} // namespace
