// Aiming and the per-shot settings: the aim angle moves with the square of the hold time within
// the limits the weapon publishes, the mouse moves it directly, and the fuse, herd and bounce keys
// change the active Grib's settings.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/WeaponInventory.h"
#include "code/brantle/weapons/AdjustableWeaponSettings.h"
#include "code/brantle/weapons/AimedWeaponLogicEntity.h"

#include <limits>
#include <string>

namespace {

// These tests drive an AimedWeaponLogicEntity with input messages, tuning values and simulated
// time, and read the resulting angle back from the Grib's record. The fixture zeroes that angle
// and starts the clock before it adds the aiming task, so each hold begins from a known base.
// Further down, SettingsTest uses the same world for the fuse, herd and bounce entities, where a
// key press changes a setting in the Grib's record. The parameterised suites run one test body
// over a table of tuning values or animal counts.
class AimingTest : public WeaponsFixture
{
protected:
    // The clock stands at 1000 when a test body begins, so RunUntil(1100) after a press means a
    // hold of 100 ms. The angle is zeroed before the task is added, so the entity starts from that
    // base.
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        Grib()->SetWeaponAngle(0.0f);
        Pass(1000);
        m_Aim = static_cast<AimedWeaponLogicEntity*>(AimedWeaponLogicEntity::sClass.CreateInstance());
        ASSERT_NE(AddTask(m_Aim.Get()), kNoTask);
    }
    float Angle() { return Grib()->GetWeaponAngle(); }

    // Tests also ask the entity itself for AngleAt and GetUpperLimit, which shows its own state
    // beside the value it published to the record.
    ZefPtr<AimedWeaponLogicEntity> m_Aim;
};

TEST_F(AimingTest, HoldingMovesWithTheSquareOfTheTime)
{
    // The scale is a plain factor: 100 ms squared is 10000, times 0.00001, times 0.5 gives 0.05.
    // The down key held from 1300 to 1400 takes the same 0.05 off again, which works only if the
    // 200 ms of rest in between added nothing.
    m_World.m_CameraScale = 0.5f;
    Send("Input.AimUpPressed");
    RunUntil(1100);
    Send("Input.AimUpReleased");
    const float expected = 10000.0f * 0.00001f * 0.5f;
    EXPECT_NEAR(Angle(), expected, 1e-6f);
    RunUntil(1300);
    EXPECT_NEAR(Angle(), expected, 1e-6f) << "the reached angle is the new base";
    Send("Input.AimDownPressed");
    RunUntil(1400);
    Send("Input.AimDownReleased");
    EXPECT_NEAR(Angle(), 0.0f, 1e-6f);
}

TEST_F(AimingTest, PublishingCommitsTheRecord)
{
    int commits = 0;
    ZefPtr<DataUpdateHook> hook;
    // The counter's address travels through the hook's integer argument, so commits has to outlive
    // the registration. It is declared before the hook handle and is therefore destroyed after it.
    ASSERT_EQ(ZNRegisterDataUpdateHook(
                  "Grib.Data00", [](XDataResource*, uintptr_t count) { return ++*reinterpret_cast<int*>(count); },
                  reinterpret_cast<uintptr_t>(&commits), &hook),
              S_OK);
    Send("Input.AimUpPressed");
    RunUntil(1040);
    EXPECT_GE(commits, 2) << "each published angle runs the record's hooks";
}

TEST_F(AimingTest, BothKeysCancel)
{
    Send("Input.AimUpPressed");
    Send("Input.AimDownPressed");
    RunUntil(1200);
    EXPECT_NEAR(Angle(), 0.0f, 1e-7f);
}

TEST_F(AimingTest, ALongHoldDoesNotWrap)
{
    // The tiny factor keeps a minute's hold below the limit: 3.6e9 times 1e-10 is 0.36. With a
    // larger one the clamp would hide a wrong product.
    SetFloat("Tweaks.AimAngleDelta", 1.0e-10f);
    Send("Input.AimUpPressed");
    RunUntil(61000, 1000);
    // 60 s held: 3.6e9 squared milliseconds, beyond a 32-bit product.
    EXPECT_NEAR(m_Aim->AngleAt(61000), 0.36f, 1e-4f);
    // AngleAt checks the calculation, this line checks that the same value reached the record.
    EXPECT_NEAR(Angle(), 0.36f, 1e-4f);
}

TEST_F(AimingTest, HoldingStopsAtTheLimit)
{
    // Unclamped, 100 ms would give 10000 radians, so the result can only come from the limit of
    // half pi.
    SetFloat("Tweaks.AimAngleDelta", 1.0f);
    Send("Input.AimUpPressed");
    RunUntil(1100);
    EXPECT_FLOAT_EQ(Angle(), 1.5707964f);
}

// The limits are handed over once: the reset message makes the entity take them in and puts the
// published values back to plus and minus half pi. A weapon therefore has to write its limits
// before it sends the message, and the entity goes on using its own copy, here 0.5.
TEST_F(AimingTest, ALimitChangeClampsAtOnceAndTheValuesReset)
{
    Grib()->SetWeaponAngle(1.0f);
    SetFloat("Weapon.MinAimAngle", -0.5f);
    SetFloat("Weapon.MaxAimAngle", 0.5f);
    Send("Weapon.ResetAimingCursor");
    EXPECT_FLOAT_EQ(Angle(), 0.5f);
    EXPECT_FLOAT_EQ(m_Aim->GetUpperLimit(), 0.5f);
    EXPECT_FLOAT_EQ(Float("Weapon.MinAimAngle"), -1.5707964f);
    EXPECT_FLOAT_EQ(Float("Weapon.MaxAimAngle"), 1.5707964f);
}

TEST_F(AimingTest, MouseCountsMoveTheAngle)
{
    // Only the second number turns the aim, and its sign is reversed: -10 counts at 0.01 each
    // raise the angle by 0.1, while the 7 has no effect.
    SendTwoInt("Input.AimMouse", 7, -10);
    EXPECT_NEAR(Angle(), 0.1f, 1e-6f);
    SendTwoInt("Input.AimMouse", 0, 0);
    EXPECT_NEAR(Angle(), 0.1f, 1e-6f);
    // INT32_MIN has no positive counterpart in 32 bits, so negating it as an integer would
    // overflow. The move must still come out upward.
    SendTwoInt("Input.AimMouse", 0, INT32_MIN);
    EXPECT_FLOAT_EQ(Angle(), 1.5707964f) << "a huge count stops at the limit";
}

// Hostile tuning, camera scales, limits and records: the published angle is always a number
// within the limits. A tweak, scale or mouse move that gives no number moves nothing, an
// infinite one runs to the limit, a limit or sensitivity that is no finite number is the default,
// inverted limits give the lower one, and a record that holds no number aims straight ahead.
struct HostileAimCase
{
    const char* Name;
    // Start is the angle in the record before the limits are taken in. Lower and Upper are
    // published as they stand, even when inverted or not finite.
    float Delta, Scale, Lower, Upper, Sensitivity, Start;
    bool Mouse; // ten counts up instead of holding the up key for 200 ms
    float Expected;
};

// Deriving from AimingTest as well gives each case the same clock, zeroed angle and aiming task as
// the plain tests.
class HostileAim : public AimingTest, public ::testing::WithParamInterface<HostileAimCase>
{
};

TEST_P(HostileAim, LeavesANumberWithinTheLimits)
{
    const HostileAimCase& c = GetParam();
    SetFloat("Tweaks.AimAngleDelta", c.Delta);
    SetFloat("Grib.AimMouseUD.Sensitivity", c.Sensitivity);
    m_World.m_CameraScale = c.Scale;
    Grib()->SetWeaponAngle(c.Start);
    SetFloat("Weapon.MinAimAngle", c.Lower);
    SetFloat("Weapon.MaxAimAngle", c.Upper);
    // The start angle and both limits must be in place before this message, because it is what
    // makes the entity take them in.
    Send("Weapon.ResetAimingCursor");
    if (c.Mouse) {
        SendTwoInt("Input.AimMouse", 0, -10);
    } else {
        Send("Input.AimUpPressed");
        RunUntil(1200);
        Send("Input.AimUpReleased");
    }
    EXPECT_FLOAT_EQ(Angle(), c.Expected);
    // No key is held at 5000, so this returns the stored base. A NaN kept there could be masked in
    // the published angle and still spoil the next move.
    EXPECT_FLOAT_EQ(m_Aim->AngleAt(5000), c.Expected) << "the base angle is a number too";
}

constexpr float kAimNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kAimInfinity = std::numeric_limits<float>::infinity();
constexpr float kAimRight = 1.5707964f;

// The numbers are chosen so that a wrong path shows. With a delta of 1 the 200 ms hold asks for
// 40000 and must stop at a limit; RecordNoNumber has a delta of 0, so only the replaced start
// angle is seen; MouseScaleNoNumber starts at 0.25 to tell an unmoved angle from one reset to 0.
// The names become test names, which GoogleTest requires to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileAim,
    ::testing::Values(
        HostileAimCase{"DeltaNoNumber", kAimNaN, 1.0f, -kAimRight, kAimRight, 0.01f, 0.0f, false, 0.0f},
        HostileAimCase{"DeltaInfinite", kAimInfinity, 1.0f, -kAimRight, kAimRight, 0.01f, 0.0f, false, kAimRight},
        HostileAimCase{"ScaleNoNumber", 1.0e-5f, kAimNaN, -kAimRight, kAimRight, 0.01f, 0.0f, false, 0.0f},
        HostileAimCase{"LimitsNoNumber", 1.0f, 1.0f, kAimNaN, kAimNaN, 0.01f, 0.0f, false, kAimRight},
        HostileAimCase{"LimitsInfinite", 1.0f, 1.0f, -kAimInfinity, kAimInfinity, 0.01f, 0.0f, false, kAimRight},
        HostileAimCase{"LimitsInverted", 1.0e-5f, 1.0f, 0.5f, -0.5f, 0.01f, 0.0f, false, 0.5f},
        HostileAimCase{"RecordNoNumber", 0.0f, 1.0f, -kAimRight, kAimRight, 0.01f, kAimNaN, false, 0.0f},
        HostileAimCase{"SensitivityNoNumber", 1.0e-5f, 1.0f, -kAimRight, kAimRight, kAimNaN, 0.0f, true, 0.0f},
        HostileAimCase{"SensitivityInfinite", 1.0e-5f, 1.0f, -kAimRight, kAimRight, kAimInfinity, 0.0f, true, 0.0f},
        HostileAimCase{"MouseScaleNoNumber", 1.0e-5f, kAimNaN, -kAimRight, kAimRight, 0.01f, 0.25f, true, 0.25f},
        HostileAimCase{"MouseScaleInfinite", 1.0e-5f, kAimInfinity, -kAimRight, kAimRight, 0.01f, 0.0f, true,
                       kAimRight}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AimingTest, NoActiveGribWritesNothing)
{
    // Time passes with the key down and no active Grib. Had the hold counted, slot 0 would show
    // 0.4 once it is active again.
    SetInt("ActiveGribIndex", -1);
    Send("Input.AimUpPressed");
    RunUntil(1200);
    SetInt("ActiveGribIndex", 0);
    EXPECT_FLOAT_EQ(Angle(), 0.0f);
}

// A hold belongs to the Grib that was active when it began. Slot 3 keeps its own 0.25 instead of
// inheriting the 200 ms of movement.
TEST_F(AimingTest, AChangedActiveGribResynchronises)
{
    Grib(3)->SetWeaponAngle(0.25f);
    Send("Input.AimUpPressed");
    SetInt("ActiveGribIndex", 3);
    RunUntil(1200);
    EXPECT_FLOAT_EQ(Grib(3)->GetWeaponAngle(), 0.25f) << "the keys were let go";
}

class SettingsTest : public WeaponsFixture
{
protected:
    // Call this after the record and inventory are prepared: the herd entity already corrects the
    // herd size when it is added.
    template <class Entity> void Make()
    {
        m_Entity = static_cast<BaseTask*>(Entity::sClass.CreateInstance());
        ASSERT_NE(AddTask(m_Entity.Get()), kNoTask);
    }
    ZefPtr<BaseTask> m_Entity;
};

// The fuse runs from 1 to 5 and wraps, so 4 goes to 5, 1 and 2. The final count of five changes is
// three cycling presses, one number key and the press that repairs the out-of-range value.
TEST_F(SettingsTest, FuseCyclesAndTheNumberKeysSetIt)
{
    Make<AdjustableFuseWeaponLogicEntity>();
    Grib()->SetWeaponFuse(4);
    std::vector<uint32_t> seen;
    for (int i = 0; i < 3; ++i) {
        Send("Input.FusePressed");
        seen.push_back(Grib()->GetWeaponFuse());
    }
    EXPECT_EQ(seen, (std::vector<uint32_t>{5, 1, 2}));
    Send("Input.Fuse4Pressed");
    EXPECT_EQ(Grib()->GetWeaponFuse(), 4u);
    // Adding one to this value wraps to 0, which is not a valid fuse either, so the expected 1
    // needs a range check.
    Grib()->SetWeaponFuse(0xFFFFFFFFu);
    Send("Input.FusePressed");
    EXPECT_EQ(Grib()->GetWeaponFuse(), 1u) << "an out-of-range fuse starts again";
    EXPECT_EQ(Count("Weapon.FuseBounceChanged"), 5);
}

struct HerdCase
{
    const char* Name;
    int8_t Animals;
    // The herd size expected after each press, starting from 1. Its length also sets the number of
    // presses.
    std::vector<uint32_t> Cycle;
};

class HerdTest : public SettingsTest, public ::testing::WithParamInterface<HerdCase>
{
};

TEST_P(HerdTest, CyclesUpToTheAnimalsLeft)
{
    Grib()->SetWeaponIndex(kWeaponSheep);
    ZNGetGribInventory(0)->SetSheep(GetParam().Animals);
    Grib()->SetWeaponHerd(1);
    Make<AdjustableHerdWeaponLogicEntity>();
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < GetParam().Cycle.size(); ++i) {
        Send("Input.FusePressed");
        seen.push_back(Grib()->GetWeaponHerd());
    }
    EXPECT_EQ(seen, GetParam().Cycle);
}

// Three animals wrap after 3. With none left the herd stays at 1 instead of falling to 0, and a
// count of -1 puts no bound but the general maximum of 5.
INSTANTIATE_TEST_SUITE_P(Animals, HerdTest,
                         ::testing::Values(HerdCase{"Three", 3, {2, 3, 1, 2}}, HerdCase{"One", 1, {1, 1}},
                                           HerdCase{"None", 0, {1}}, HerdCase{"Unlimited", -1, {2, 3, 4, 5, 1}}),
                         [](const auto& info) { return std::string(info.param.Name); });

// No key is pressed here: adding the entity is enough to bring a herd of 5 down to the 2 animals
// left.
TEST_F(SettingsTest, HerdIsCutToTheAnimalsLeftAtTheStart)
{
    Grib()->SetWeaponIndex(kWeaponSheep);
    ZNGetGribInventory(0)->SetSheep(2);
    Grib()->SetWeaponHerd(5);
    Make<AdjustableHerdWeaponLogicEntity>();
    EXPECT_EQ(Grib()->GetWeaponHerd(), 2u);
}

TEST_F(SettingsTest, BounceToggles)
{
    Make<AdjustableBounceWeaponLogicEntity>();
    const bool before = Grib()->GetWeaponIsBounceMax();
    Send("Input.BouncePressed");
    EXPECT_NE(Grib()->GetWeaponIsBounceMax(), before);
    Send("Input.BouncePressed");
    EXPECT_EQ(Grib()->GetWeaponIsBounceMax(), before);
    // The third press must be ignored, so the change count stays at the two real toggles.
    SetInt("ActiveGribIndex", -1);
    Send("Input.BouncePressed");
    EXPECT_EQ(Count("Weapon.FuseBounceChanged"), 2) << "no active Grib, no change";
}

} // namespace
