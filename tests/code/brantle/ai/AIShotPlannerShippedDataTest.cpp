// The shot planner with the game's own weapon records and world tweaks loaded from the shipped
// banks: the gravity a bazooka shell meets (with the low-gravity utility's multiplier), how long the
// fire button is held for a planned speed, and that the flat arc is the one taken when both land.
#include "tests/code/brantle/data/DataTestSupport.h"

#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "engine/kernel/dataresources/XDataResourceManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"

#include <gtest/gtest.h>

namespace {

// Flat ground at y 0, stepped one millisecond at a time.
void FlatGroundSweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration, uint32_t steps,
                     float* hitTime, XVector3* point)
{
    for (uint32_t i = 1; i <= steps; ++i) {
        const float t = float(i);
        const XVector3 p = start + velocity * t + acceleration * (0.5f * t * t);
        if (p.y < 0.0f) {
            *hitTime = t;
            *point = p;
            return;
        }
    }
    *hitTime = float(steps) + 1.0f;
    const float t = float(steps);
    *point = start + velocity * t + acceleration * (0.5f * t * t);
}

XVector3 UpNormal()
{
    return {0, 1, 0};
}

class ShippedShotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZefStorageCleanup(), S_OK);
        m_Files = ZefPtr<XFileStorage>(XFileStorage::CreateForGivenPaths());
        ZefPublishDefaultStorage(m_Files.Get());
        XDataResourceManager* data = ZefGetDataResourceManager();
        ASSERT_EQ(data->Reset(), S_OK);
        ASSERT_EQ(data->LoadBank(ZEF_SOURCE_DIR "/Data/Tweak/Local.xml", kDB_Local, kADR_XmlFormat), S_OK);
        ASSERT_EQ(data->LoadBank(ZEF_SOURCE_DIR "/Data/Tweak/Tweak.xml", kDB_Tweak, kADR_XmlFormat), S_OK);
        ASSERT_EQ(data->LoadBank(ZEF_SOURCE_DIR "/Data/Tweak/WeapTwk.xml", kDB_WeapTwk, kADR_XmlFormat), S_OK);
        ASSERT_EQ(ZNSetDataFloat("Wind.Speed", 0.0f), S_OK);
        SetAIShotSweep(FlatGroundSweep);
        SetAIShotNormal(UpNormal);
    }
    void TearDown() override
    {
        SetAIShotSweep(nullptr);
        SetAIShotNormal(nullptr);
        EXPECT_EQ(ZefGetDataResourceManager()->Reset(), S_OK);
        ZefPublishDefaultStorage(nullptr);
        m_Files = nullptr;
        EXPECT_EQ(ZefStorageCleanup(), S_OK);
    }
    ZefPtr<XFileStorage> m_Files;
};

TEST_F(ShippedShotTest, TheLowGravityMultiplierScalesTheShellsFall)
{
    // The shipped world: gravity -0.0005 per ms squared; the low-gravity utility halves it.
    struct Case
    {
        float multiplier, fall;
    };
    const Case cases[] = {{1.0f, -0.0005f}, {0.5f, -0.00025f}, {0.25f, -0.000125f}};
    for (const Case& c : cases) {
        ASSERT_EQ(ZNSetDataFloat("Low.Gravity.Multiplier", c.multiplier), S_OK);
        ASSERT_TRUE(PrepareShot(kWeaponBazooka, {0, 10, 0}, false));
        EXPECT_NEAR(GetAIShotContext().Acceleration.y, c.fall, 1e-9f) << c.multiplier;
    }
}

TEST_F(ShippedShotTest, PowerUpTimeFollowsTheBazookasSpeeds)
{
    // Bazooka: base power 0.1, 0.9 more at full charge; a full charge takes 2000 ms.
    ASSERT_TRUE(PrepareShot(kWeaponBazooka, {0, 10, 0}, false));
    EXPECT_NEAR(GetAIShotContext().MinimumSpeed, 0.1f, 1e-6f);
    EXPECT_NEAR(GetAIShotContext().MaximumSpeed, 1.0f, 1e-6f);
    struct Case
    {
        float speed;
        int32_t ms;
    };
    const Case cases[] = {{0.1f, 0}, {0.55f, 900}, {1.0f, 1800}};
    for (const Case& c : cases)
        EXPECT_NEAR(PowerUpTime({0, 0, c.speed}), c.ms, 1) << c.speed;
}

TEST_F(ShippedShotTest, TheFlatArcIsTakenWhenBothArcsLand)
{
    ASSERT_EQ(ZNSetDataFloat("Low.Gravity.Multiplier", 1.0f), S_OK);
    ASSERT_TRUE(PrepareShot(kWeaponBazooka, {0, 0, 0}, false));
    for (float x : {200.0f, 600.0f, 1200.0f}) {
        ASSERT_TRUE(SolveBySpeedRange({x, 0, 0}, 0.0f, 1.0f)) << x;
        const XVector3 v = GetAIShotContext().ResultVelocity;
        EXPECT_LT(ElevationOf(v), 0.7853982f) << x << ": the high arc was taken";
        EXPECT_GT(v.x, 0.0f);
    }
}

TEST_F(ShippedShotTest, AFixedFuseIsPlannedToGoOffAtTheTarget)
{
    // The grenade's fuse is set by the thrower: the quickest flight, and a fuse of its seconds.
    // The banana bomb's goes off after its own 3000 ms: thrown to arrive sooner, it would fly or
    // roll on past its target for the rest of the fuse.
    struct Case
    {
        int32_t weapon;
        float seconds;
    };
    const Case cases[] = {{kWeaponGrenade, 1.0f}, {kWeaponClusterGrenade, 1.0f}, {kWeaponBananaBomb, 3.0f}};
    ASSERT_EQ(ZNSetDataFloat("Low.Gravity.Multiplier", 1.0f), S_OK);
    for (const Case& c : cases) {
        ASSERT_TRUE(PrepareShot(c.weapon, {0, 0, 0}, false));
        ASSERT_TRUE(SolveByFlightTime({300, 40, 0})) << c.weapon;
        const AIShotContext& shot = GetAIShotContext();
        EXPECT_EQ(shot.FlightTimeStep, c.seconds) << c.weapon;
        // Thrown from 12 ahead of the Grib, where these weapons let their payload go.
        EXPECT_NEAR(shot.Origin.x, 12.0f, 1e-4f) << c.weapon;
        EXPECT_NEAR(shot.Origin.x + shot.ResultVelocity.x * c.seconds * 1000.0f, 300.0f, 0.5f) << c.weapon;
    }
}

} // namespace
