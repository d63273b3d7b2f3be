// The power bar of a powered weapon: a held fire key charges "ShotPower" linearly and fires at
// the first tick at full power, exactly once; a release fires with the power of the last tick;
// presses the payload weapon refuses and second presses are not taken; after the game is over
// nothing moves; a zero maximum fires at the first tick.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/weapons/PoweredWeaponLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"

namespace {

// Feeds fire presses and releases to the power component alone, without a payload weapon, and
// follows ShotPower and the messages sent. The component asks a replaceable test whether it may
// fire; here that is ClearToFire, which answers with this flag. SetUp puts the flag back to true
// and adds the component at 1000, so a press at the start of a test begins its charge there.
bool gClear = true;
bool ClearToFire()
{
    return gClear;
}

class PowerTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        gClear = true;
        // The hook belongs to the class, not to one component, so TearDown has to clear it or it
        // would stay set for later tests.
        PoweredWeaponLogicEntity::SetClearToFireTest(&ClearToFire);
        Pass(1000);
        m_Power = static_cast<PoweredWeaponLogicEntity*>(PoweredWeaponLogicEntity::sClass.CreateInstance());
        m_Id = AddTask(m_Power.Get());
        // A tick at the same time lets the new task run without moving the clock.
        Pass(1000);
        ClearHeard();
    }
    void TearDown() override
    {
        PoweredWeaponLogicEntity::SetClearToFireTest(nullptr);
        m_Power.Reset();
        WeaponsFixture::TearDown();
    }

    ZefPtr<PoweredWeaponLogicEntity> m_Power;
    TaskId m_Id = kNoTask;
};

TEST_F(PowerTest, HoldingTheKeyFiresOnceAtTheFirstTickAtFullPower)
{
    EXPECT_EQ(Float("ShotPower"), 0.0f);
    Send("Input.FirePressed");
    EXPECT_TRUE(m_Power->IsCharging());
    EXPECT_EQ(Count("Timer.EndTurn"), 1) << "charging stops the turn clock";
    EXPECT_EQ(Count("Weapon.PoweringUpStart"), 1);
    EXPECT_EQ(Int("Grib.WeaponDisableMovement"), 1);

    // Halfway through the 1000 ms charge; 0.03 covers one 20 ms tick.
    RunUntil(1500, 20);
    EXPECT_NEAR(Float("ShotPower"), 0.5f, 0.03f);
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 0);
    RunUntil(2000, 20);
    EXPECT_EQ(Float("ShotPower"), 1.0f);
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 1);
    EXPECT_FALSE(m_Power->IsCharging());

    Send("Input.FireReleased");
    RunUntil(2200, 20);
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 1) << "the release after full power is not taken";
    EXPECT_EQ(Float("ShotPower"), 1.0f);
}

TEST_F(PowerTest, AReleaseFiresWithThePowerOfTheLastTick)
{
    Send("Input.FirePressed");
    RunUntil(1400, 20);
    // The release is sent without moving the clock, so this value must stay exactly the same
    // afterwards, hence the plain equality below.
    const float lastTick = Float("ShotPower");
    EXPECT_GT(lastTick, 0.3f);
    Send("Input.FireReleased");
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 1);
    RunUntil(1600, 20);
    EXPECT_EQ(Float("ShotPower"), lastTick);
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 1);
}

TEST_F(PowerTest, RefusedAndSecondPressesAreNotTaken)
{
    gClear = false;
    Send("Input.FirePressed");
    EXPECT_FALSE(m_Power->IsCharging());
    EXPECT_EQ(Count("Timer.EndTurn"), 0);
    // The refused press left no charge behind, so once the flag is true again a new press is
    // needed.
    Send("Input.FireReleased");
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 0) << "a release without a charge";

    gClear = true;
    Send("Input.FirePressed");
    Send("Input.FirePressed");
    EXPECT_EQ(Count("Weapon.PoweringUpStart"), 1);
}

TEST_F(PowerTest, AfterTheGameIsOverThePowerStaysAndNothingFires)
{
    Send("Input.FirePressed");
    RunUntil(1200, 20);
    const float before = Float("ShotPower");
    SetInt("FCS.GameOver", 1);
    // The charge would have been full at 2000; running to 2400 shows that it was stopped and not
    // just late.
    RunUntil(2400, 20);
    EXPECT_EQ(Float("ShotPower"), before);
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 0);
}

TEST_F(PowerTest, AZeroMaximumFiresAtTheFirstTickAndRemovalEndsTheBar)
{
    // Set after the component was added, so the maximum is read at the press or later. With zero
    // there is no span to divide by, and the power goes straight to full.
    SetInt("Tweaks.MaxPowerUpTime", 0);
    Send("Input.FirePressed");
    // Two ticks of 20 ms pass, so a count of one also shows that the second did not fire again.
    RunUntil(1040, 20);
    EXPECT_EQ(Float("ShotPower"), 1.0f);
    EXPECT_EQ(Count("Weapon.LaunchPayload"), 1);
    // A time earlier than the press at 1000 gives no power, even with a zero maximum.
    EXPECT_EQ(m_Power->GetPowerFraction(999), 0.0f) << "before the press";

    RemoveWeaponTask(m_Id);
    Pass(1060);
    EXPECT_EQ(Count("Weapon.PowerBarLogicEnd"), 1);
}

} // namespace
