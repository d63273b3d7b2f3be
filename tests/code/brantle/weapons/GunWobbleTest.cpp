// The gun's sway: the same logic random state gives the same sway; the envelope, the kicks and
// the camera zoom scale it as designed; it lands in the active Grib's record.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/GunWeaponPropertiesContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/weapons/GunWobble.h"
#include "code/brantle/weapons/WeaponProperties.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>

namespace {

class GunWobbleTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Gun = AddWeapon<GunWeaponPropertiesContainer>("kWeaponShotgun");
        m_Gun->SetKickSize(0.1f);
        m_Gun->SetKickFrequency(100);
        ASSERT_EQ(m_Manager->AddResource(XString("GunWobble.MaxAmp"), 0.02f, kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("GunWobble.Period"), 1000u, kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("GunWobble.Speed"), 0.004f, kMatchSection, 0), S_OK);
        ASSERT_EQ(m_Manager->AddResource(XString("Wind.MaxSpeed"), 10.0f, kMatchSection, 0), S_OK);
        ASSERT_TRUE(BindWeaponProperties("kWeaponShotgun", &m_Properties));
        Pass(1000);
    }
    // Pitch and yaw written at each of the times, from a wobble made now after the seed.
    std::vector<std::pair<float, float>> Run(uint32_t seed, bool kick)
    {
        ZefLogicRandomSeed(seed);
        GunWobble wobble(m_Properties);
        std::vector<std::pair<float, float>> written;
        const uint32_t start = m_Time;
        for (uint32_t t = start + 20; t <= start + 400; t += 20) {
            Pass(t);
            wobble.Update(kick);
            written.emplace_back(Grib()->GetGunWobblePitch(), Grib()->GetGunWobbleYaw());
        }
        return written;
    }

    GunWeaponPropertiesContainer* m_Gun = nullptr;
    ZefPtr<XDataResource> m_Properties;
};

TEST_F(GunWobbleTest, TwoWobblesFromTheSameSeedSwayAlikeAndAnotherSeedDoesNot)
{
    // The sway depends on the time since the set-up only: later runs compare with the first.
    const auto first = Run(77, false);
    const auto second = Run(77, false);
    const auto other = Run(78, false);
    EXPECT_EQ(first, second);
    EXPECT_NE(first, other);
    float largest = 0.0f;
    for (const auto& [pitch, yaw] : first)
        largest = std::max({largest, std::fabs(pitch), std::fabs(yaw)});
    EXPECT_GT(largest, 0.0f);
    EXPECT_LE(largest, 0.02f * 4.0f); // four sines of amplitude below one
}

TEST_F(GunWobbleTest, TheSpeedsFollowTheSettingAndAWindyGribpotQuickensThem)
{
    struct Case
    {
        bool Windy;
        float Factor;
    };
    // Wind 4 of at most 10: 4 x 10 / 10 x 0.25 + 1 = 2.
    SetFloat("Wind.Speed", 4.0f);
    for (const Case c : {Case{false, 1.0f}, Case{true, 2.0f}}) {
        static_cast<GribPotContainer*>(StoredRecord("GribPot"))->SetWindAffectsGuns(c.Windy);
        ZefLogicRandomSeed(5);
        GunWobble wobble(m_Properties);
        EXPECT_EQ(wobble.GetWindFactor(), c.Factor);
        ZefLogicRandomSeed(5);
        for (int i = 0; i < GunWobble::kSineCount; ++i) {
            (void)ZefLogicRandomFloat();
            (void)ZefLogicRandomFloat();
            EXPECT_FLOAT_EQ(wobble.GetSpeed(i), ZefLogicRandomFloat() * 0.004f * c.Factor) << i;
        }
    }
}

TEST_F(GunWobbleTest, AtAQuarterTurnOfTheEnvelopeOnlyTheKicksRemain)
{
    // The period is 1000 ms: the envelope cos(t / 1000) is 0 at t = 1570.8 ms; 1571 is close.
    GunWobble wobble(m_Properties);
    Pass(m_Time + 1571);
    wobble.Update(false);
    EXPECT_NEAR(wobble.GetPitch(), 0.0f, 1e-5f);
    EXPECT_NEAR(wobble.GetYaw(), 0.0f, 1e-5f);
}

TEST_F(GunWobbleTest, EachKickAddsItsSizeToThePitchAndAtMostHalfToTheYaw)
{
    SetFloat("GunWobble.MaxAmp", 0.0f);
    GunWobble wobble(m_Properties);
    // Kicks come at most every 100 ms: ticks at 20 ms over 500 ms give five.
    const uint32_t start = m_Time;
    for (uint32_t t = start + 20; t <= start + 500; t += 20) {
        Pass(t);
        wobble.Update(true);
    }
    EXPECT_NEAR(wobble.GetKickPitch(), 0.5f, 1e-6f);
    EXPECT_LE(std::fabs(wobble.GetKickYaw()), 0.25f);
    EXPECT_FLOAT_EQ(Grib()->GetGunWobblePitch(), wobble.GetKickPitch());
    // Without the flag there is no kick.
    Pass(m_Time + 200);
    wobble.Update(false);
    EXPECT_NEAR(wobble.GetKickPitch(), 0.5f, 1e-6f);
    wobble.AddPitch(0.4f);
    EXPECT_FLOAT_EQ(Grib()->GetGunWobblePitch(), wobble.GetPitch() + 0.4f);
}

TEST_F(GunWobbleTest, AZoomedOutCameraDampsTheSway)
{
    struct Case
    {
        float Zoom, Scale;
    };
    for (const Case c : {Case{0.5f, 0.75f}, Case{2.0f / 3.0f, 1.0f}, Case{1.0f, 1.0f}, Case{0.0f, 0.0f}}) {
        m_World.m_CameraScale = 1.0f;
        ZefLogicRandomSeed(9);
        GunWobble plain(m_Properties);
        m_World.m_CameraScale = c.Zoom;
        ZefLogicRandomSeed(9);
        GunWobble zoomed(m_Properties);
        Pass(m_Time + 40);
        m_World.m_CameraScale = 1.0f;
        plain.Update(false);
        m_World.m_CameraScale = c.Zoom;
        zoomed.Update(false);
        EXPECT_FLOAT_EQ(GunWobble::ZoomScale(), c.Scale);
        EXPECT_FLOAT_EQ(zoomed.GetPitch(), plain.GetPitch() * c.Scale) << c.Zoom;
        EXPECT_FLOAT_EQ(zoomed.GetYaw(), plain.GetYaw() * c.Scale) << c.Zoom;
    }
}

TEST_F(GunWobbleTest, APeriodOfZeroIsTakenAsOneAndNoActiveGribIsLeftAlone)
{
    SetInt("GunWobble.Period", 0);
    GunWobble wobble(m_Properties);
    Pass(m_Time + 20);
    wobble.Update(false);
    EXPECT_TRUE(std::isfinite(wobble.GetPitch()));
    SetInt("ActiveGribIndex", -1);
    Grib()->SetGunWobblePitch(3.0f);
    wobble.Update(true);
    wobble.AddPitch(0.4f);
    EXPECT_EQ(Grib()->GetGunWobblePitch(), 3.0f);
}

} // namespace
