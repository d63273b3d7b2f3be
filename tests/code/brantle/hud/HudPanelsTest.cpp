// The clock and the wind meter as the match's values give them, and hiding with the weapon panel.
#include "tests/code/brantle/data/access/GameDataFixture.h"
#include "tests/support/KernelTestTasks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/hud/HudClockEntity.h"
#include "code/brantle/hud/WindMeterEntity.h"

#include <cmath>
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
    EXPECT_EQ(clock->GetPanel().GetStatus(), kHPS_ComingIn); // sliding in
    m_Tasks->Pass(HudPanelPriority::kInMs + 20);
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

// The wind sound's pitch rate eases towards its base rate scaled by the strength, and is never 0.
TEST(WindMeterSound, ThePitchRateFollowsTheWindAndNeverReachesNothing)
{
    const struct
    {
        int32_t base;
        float strength;
        int32_t previous, next;
    } cases[] = {
        {22050, 0.5f, 22050, 22050},   // at the middle strength the base rate stays
        {22050, 1.0f, 22050, 22601},   // a full wind raises it by 5 % of the way to 33075
        {22050, 0.0f, 22050, 21498},   // a calm lowers it towards 11025
        {0, 0.5f, 22050, 20947},       // with no base it falls by 5 % a step
        {0, 0.5f, 1, 1},               // and stays at 1
        {100, 2.0f, 100, 102},         // the strength is held to 0 to 1
        {100, std::nanf(""), 100, 97}, // not a number: calm
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindMeterEntity::WindSoundRate(c.base, c.strength, c.previous), c.next)
            << c.base << " " << c.strength << " " << c.previous;
}

TEST_F(HudPanelsFixture, TheWindMeterShowsTheStrengthAndStaysWithTheWeaponPanelOpen)
{
    WindMeterEntity* wind = Make<WindMeterEntity>();
    constexpr float kPi = 3.14159265f;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    SetFloat("Wind.MaxSpeed", 0.002f);
    Set("WeaponPanel.Open", 1);
    struct Case
    {
        float speed, max, direction;
        int32_t tens, units;
        float turn; // no world camera: its right is +x; the meter stands at x 265
    };
    const float side = kPi - std::sin(265.0f / 640.0f);
    const Case cases[] = {
        {0.0f, 0.002f, 0.0f, 0, 0, side + kPi / 2.0f},   // calm
        {0.001f, 0.002f, 0.0f, 0, 5, side + kPi / 2.0f}, // half
        {0.002f, 0.002f, kPi, 1, 0, side - kPi / 2.0f},  // full, blowing the other way
        {1.0f, 0.002f, kPi / 2.0f, 1, 0, side},          // far past its maximum: full
        {-0.5f, 0.002f, 0.0f, 0, 0, side + kPi / 2.0f},  // backwards: none
        {nan, 0.002f, nan, 0, 0, side + kPi / 2.0f},     // not numbers
        {0.001f, 0.0f, 0.0f, 0, 0, side + kPi / 2.0f},   // no maximum
        {inf, -inf, 0.0f, 0, 0, side + kPi / 2.0f},
    };
    (void)wind->Update(20);                    // the slide in starts
    uint32_t t = 20 + HudPanelPriority::kInMs; // and has ended by the first case
    for (const Case& c : cases) {
        SetFloat("Wind.Speed", c.speed);
        SetFloat("Wind.MaxSpeed", c.max);
        SetFloat("Wind.Direction", c.direction);
        (void)wind->Update(t += 20);
        EXPECT_EQ(wind->GetPanel().GetStatus(), kHPS_Shown);
        EXPECT_TRUE(wind->IsShown());
        EXPECT_EQ(wind->GetDigits()[0].frame, c.tens) << c.speed << "/" << c.max;
        EXPECT_EQ(wind->GetDigits()[1].frame, c.units) << c.speed << "/" << c.max;
        EXPECT_EQ(wind->GetDigits()[2].frame, 12);
        EXPECT_NEAR(wind->GetPointerTurn(), c.turn, 1e-5f) << c.direction;
        EXPECT_GE(wind->GetStrength(), 0.0f);
        EXPECT_LE(wind->GetStrength(), 1.0f);
    }

    // The sound's volume eases towards the strength squared.
    SetFloat("Wind.Speed", 0.001f);
    SetFloat("Wind.MaxSpeed", 0.002f);
    float volume = wind->GetSoundVolume();
    for (int frame = 0; frame < 3; ++frame) {
        (void)wind->Update(t += 20);
        volume = 0.95f * volume + 0.05f * 0.25f;
        EXPECT_NEAR(wind->GetSoundVolume(), volume, 1e-6f);
    }

    Set("FCS.GameOver", 1); // the end of the game slides it out
    (void)wind->Update(t += 20);
    EXPECT_EQ(wind->GetPanel().GetLevel(), kHPL_AnimateOut);
    EXPECT_TRUE(wind->IsShown()); // on its way off the screen
    const float x = wind->GetPanel().GetOffsetX();
    (void)wind->Update(t += HudPanelPriority::kOutMs / 2);
    EXPECT_GT(std::fabs(wind->GetPanel().GetOffsetX()), std::fabs(x));
    (void)wind->Update(t += HudPanelPriority::kOutMs / 2);
    EXPECT_FALSE(wind->IsShown());
}

} // namespace
