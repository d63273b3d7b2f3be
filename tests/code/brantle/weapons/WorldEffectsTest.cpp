// The earthquake, the armour and the dirt ball: an earthquake shakes the camera, holds the turn
// open and kicks at 20 to 199 ms intervals until "Earthquake.End"; the armour marks its Grib,
// shows its icon only during that Grib's turn, and takes its percentage off the damage; the dirt
// ball nails its Grib and goes once the Grib is freed or gone; the buffalo show faces its
// direction and, without its model, ends at once.
#include "tests/code/brantle/weapons/UtilityTestSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/weapons/ArmourLogicEntity.h"
#include "code/brantle/weapons/DirtBallLogicEntity.h"
#include "code/brantle/weapons/EarthquakeEffectEntity.h"
#include "code/brantle/weapons/graphics/BuffaloOfLiesGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "tests/code/brantle/weapons/CountingActiveRegistry.h"

#include <string>

namespace {

// The shake values are members of the data set before the quake is made, because adding it to the
// task manager is what copies its strength and length into them.
class EarthquakeTest : public UtilityFixture
{
protected:
    // The three names are the broadcasts that the test later counts through Heard.
    EarthquakeTest() : UtilityFixture({"Earthquake.Impulse", "Camera.ShakeStart", "Camera.ShakeEnd"})
    {
        SetValue("Earthquake.CameraShakeMagnitude", 2.0f);
        SetValue("Earthquake.Length", 4000);
        // Zero for the magnitude and the length here means that the 2.0 and 4000 read back later
        // can only come from the quake.
        SetValue("Camera.Shake.Magnitude", 0.0f);
        SetValue("Camera.Shake.Length", 0);
        // The quake must send this handle on at its end: the test expects "Camera.ShakeEnd 9".
        SetValue("Camera.Shake.Handle", 9);
        ZNSetActiveObjectRegistry(&m_Registry);
    }
    // m_Registry is a member of this class and is gone before the base destructor runs. So the
    // tasks are removed while the registry can still hear them, and only then is the global
    // pointer cleared; otherwise it would be left pointing at a destroyed object.
    ~EarthquakeTest() override
    {
        m_Manager->RemoveAllTasks();
        ZNSetActiveObjectRegistry(nullptr);
    }
    CountingActiveRegistry m_Registry;
};

TEST_F(EarthquakeTest, KicksAtRandomIntervalsUntilItsEnd)
{
    ZefPtr<EarthquakeEffectEntity> quake(
        static_cast<EarthquakeEffectEntity*>(EarthquakeEffectEntity::sClass.CreateInstance()));
    const TaskId id = m_Manager->AddTask(quake.Get());
    ASSERT_NE(id, kNoTask);
    EXPECT_EQ(Heard("Camera.ShakeStart"), 1);
    float magnitude = 0.0f;
    int32_t length = 0;
    ASSERT_EQ(ZNGetDataFloat("Camera.Shake.Magnitude", &magnitude), S_OK);
    ASSERT_EQ(ZNGetDataInt("Camera.Shake.Length", &length), S_OK);
    EXPECT_EQ(magnitude, 2.0f);
    EXPECT_EQ(length, 4000);
    EXPECT_EQ(m_Registry.m_Live, 1) << "the turn waits for it";

    // The impulse count is static and so may already hold kicks from earlier quakes; only the
    // difference from here on belongs to this one.
    const uint32_t before = EarthquakeEffectEntity::GetImpulseCount();
    // A new gap may be drawn at a kick, so the range is checked after every tick, with both ends
    // allowed.
    for (int i = 0; i < 300; ++i) {
        RunTicks(1);
        const uint32_t gap = quake->GetUpdateFrequency();
        ASSERT_GE(gap, 20u);
        ASSERT_LE(gap, 199u);
    }
    // A tick is 20 ms, so 300 of them make the six seconds. The longest gap, 199 ms, is taken as
    // ten ticks (200 ms), which gives at least 30 kicks; the shortest is one tick, which gives at
    // most 300.
    const int impulses = Heard("Earthquake.Impulse");
    EXPECT_EQ(uint32_t(impulses), EarthquakeEffectEntity::GetImpulseCount() - before);
    // Six seconds of 20 to 199 ms gaps (taken at whole ticks).
    EXPECT_GE(impulses, 6000 / 200);
    EXPECT_LE(impulses, 6000 / 20);

    // No tick is run between this message and the checks: the quake has to leave while the message
    // is handled, and it must deregister itself too, or the turn would stay open.
    Send("Earthquake.End");
    EXPECT_EQ(m_Manager->GetTask(id), nullptr);
    EXPECT_EQ(Heard("Camera.ShakeEnd 9"), 1);
    EXPECT_EQ(m_Registry.m_Live, 0);
}

TEST(EarthquakeRumble, StrengthIsTwoHundredTimesTheShakeCappedAt255)
{
    // 200 * 2.0 is 400, which is held at 255; the negative shake below gives -200, which is held
    // at 0.
    EXPECT_EQ(EarthquakeEffectEntity::RumbleStrength(2.0f), 255);
    EXPECT_EQ(EarthquakeEffectEntity::RumbleStrength(1.0f), 200);
    EXPECT_EQ(EarthquakeEffectEntity::RumbleStrength(0.5f), 100);
    EXPECT_EQ(EarthquakeEffectEntity::RumbleStrength(-1.0f), 0);
}

class ArmourTest : public UtilityFixture
{
protected:
    // The percentage has to exist as a data value before ArmourProtection can overwrite it case by
    // case.
    ArmourTest() : UtilityFixture({})
    {
        EXPECT_EQ(m_Data->AddResource(XString("Armour.ProtectionPercentage"), uint32_t(50), 14, 0), S_OK);
    }
    // The armour is added as a task first and given its Grib afterwards; Activate is left to the
    // caller. The raw pointer returned stays valid as long as m_Armour holds the reference, so a
    // second call in one test would let the first armour go.
    ArmourLogicEntity* AddArmour(ZNGribLogicEntity* grib)
    {
        m_Armour = static_cast<ArmourLogicEntity*>(ArmourLogicEntity::sClass.CreateInstance());
        EXPECT_NE(m_Manager->AddTask(m_Armour.Get()), kNoTask);
        m_Armour->SetGrib(grib);
        return m_Armour.Get();
    }
    ZefPtr<ArmourLogicEntity> m_Armour;
};

TEST_F(ArmourTest, MarksItsGribAndShowsTheIconOnlyDuringItsTurns)
{
    BuildGround();
    // The other Grib has the turn at first, so that activating the armour can be seen to mark its
    // wearer without showing an icon.
    ZNGribLogicEntity* other = AddGrib(1, {40.0f, 0.0f, 0.0f}, 1, true);
    ZNGribLogicEntity* worn = AddGrib(0, {0.0f, 0.0f, 0.0f}, 0, false);
    ArmourLogicEntity* armour = AddArmour(worn);
    EXPECT_EQ(armour->Activate(), 0);
    EXPECT_TRUE(Grib(0)->GetArmoured());
    EXPECT_EQ(armour->GetGraphic(), nullptr) << "another Grib's turn";
    EXPECT_EQ(armour->OnTurnStarted(), 1);

    // The wearer is made active before the message goes out, because the armour decides about the
    // icon when it hears the turn start.
    worn->SetActive(true);
    Send("GameLogic.Turn.Started");
    ASSERT_NE(armour->GetGraphic(), nullptr);
    // The id is kept because GetGraphic returns null after the turn; with it the test can tell
    // that the icon's task has really left the task manager.
    const TaskId icon = armour->GetGraphic()->GetTaskId();
    EXPECT_NE(m_Manager->GetTask(icon), nullptr);
    Send("GameLogic.EndTurn");
    EXPECT_EQ(armour->GetGraphic(), nullptr);
    EXPECT_EQ(m_Manager->GetTask(icon), nullptr);

    // A turn start alone must not bring the icon back; the active Grib has to be the wearer.
    other->SetActive(true);
    Send("GameLogic.Turn.Started");
    EXPECT_EQ(armour->GetGraphic(), nullptr);
}

struct ArmourProtectionCase
{
    uint32_t Percentage;
    int32_t Kind;
    int32_t Damage;
    int32_t Expected;
};

// The base is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second ::testing::Test base.
class ArmourProtection : public ArmourTest, public ::testing::WithParamInterface<ArmourProtectionCase>
{
};

TEST_P(ArmourProtection, TakesThePercentageOffTheDamage)
{
    const ArmourProtectionCase& c = GetParam();
    ASSERT_EQ(ZNSetDataInt("Armour.ProtectionPercentage", int32_t(c.Percentage)), S_OK);
    // ApplyProtection changes the damage in place, and the parameter is const, so it works on a
    // copy.
    int32_t damage = c.Damage;
    ArmourLogicEntity::ApplyProtection(c.Kind, &damage);
    EXPECT_EQ(damage, c.Expected);
}

// Half of 25 is 12.5 and ends as 12. A percentage of 150 leaves 0 and not a negative damage, which
// would heal. Kinds 0 and 2 are reduced, while kind 5 passes through at its full 25.
INSTANTIATE_TEST_SUITE_P(Cases, ArmourProtection,
                         ::testing::Values(ArmourProtectionCase{50, 2, 25, 12}, ArmourProtectionCase{50, 0, 100, 50},
                                           ArmourProtectionCase{150, 2, 25, 0}, ArmourProtectionCase{0, 2, 25, 25},
                                           ArmourProtectionCase{50, 5, 25, 25}, ArmourProtectionCase{100, 2, 7, 0}));

class DirtBallTest : public UtilityFixture
{
protected:
    DirtBallTest() : UtilityFixture({}) {}
    // Unlike the armour, the ball gets its place and its Grib's task id before it is added; the
    // test below finds the Grib nailed without a single tick.
    DirtBallLogicEntity* AddBall(ZNGribLogicEntity* grib)
    {
        m_Ball = static_cast<DirtBallLogicEntity*>(DirtBallLogicEntity::sClass.CreateInstance());
        m_Ball->Setup({0.0f, 2.0f, 0.0f}, grib->GetTaskId());
        EXPECT_NE(m_Manager->AddTask(m_Ball.Get()), kNoTask);
        return m_Ball.Get();
    }
    // Comparing with the object itself, not just with null, rules out another task under the same
    // id. m_Ball keeps the object readable after the task manager has dropped it.
    bool IsLive() const { return m_Manager->GetTask(m_Ball->GetTaskId()) == m_Ball.Get(); }
    ZefPtr<DirtBallLogicEntity> m_Ball;
};

TEST_F(DirtBallTest, NailsItsGribUntilTheGribIsFreed)
{
    BuildGround();
    ZNGribLogicEntity* grib = AddGrib(0, {0.0f, 0.0f, 0.0f});
    DirtBallLogicEntity* ball = AddBall(grib);
    // Both bits must be set, hence the comparison with the whole mask.
    EXPECT_EQ(Grib(0)->GetFlags() & 0x0030u, 0x0030u) << "pinned and nailed";
    EXPECT_NE(ball->GetGroundFrame(), kHeightmapFrameIndex) << "it sits on a land frame";
    RunTicks(5);
    EXPECT_TRUE(IsLive());
    // Only 0x0020 is cleared and 0x0010 stays set, so the ball must go by that one bit. The edit
    // is ended before the tick, so the ball's update does not run inside it.
    EditGrib(0)->SetFlags(Grib(0)->GetFlags() & ~0x0020u);
    m_Edit.EndEdit();
    RunTicks(1);
    EXPECT_FALSE(IsLive());
}

TEST_F(DirtBallTest, GoesWithItsGrib)
{
    BuildGround();
    ZNGribLogicEntity* grib = AddGrib(0, {0.0f, 0.0f, 0.0f});
    AddBall(grib);
    // The flags are left alone here; the ball has to notice that the task it was set up with no
    // longer exists.
    m_Manager->RemoveTask(grib->GetTaskId());
    RunTicks(1);
    EXPECT_FALSE(IsLive());
}

TEST(BuffaloOfLiesYaw, FacesTheGroundProjectionOfItsDirection)
{
    // The angles are those of atan2(x, z): +z is 0 and +x is a quarter turn. Height does not
    // count, so {0, 5, 2} also gives 0, and a direction straight up, which has no ground
    // projection, gives exactly 0.
    EXPECT_NEAR(BuffaloOfLiesGraphicEntity::YawOf({1.0f, 0.0f, 0.0f}), 1.5707964f, 1e-5f);
    EXPECT_NEAR(BuffaloOfLiesGraphicEntity::YawOf({0.0f, 5.0f, 2.0f}), 0.0f, 1e-5f);
    EXPECT_NEAR(BuffaloOfLiesGraphicEntity::YawOf({0.0f, 0.0f, -1.0f}), 3.1415927f, 1e-5f);
    EXPECT_NEAR(BuffaloOfLiesGraphicEntity::YawOf({-1.0f, 0.0f, 0.0f}), -1.5707964f, 1e-5f);
    EXPECT_EQ(BuffaloOfLiesGraphicEntity::YawOf({0.0f, 1.0f, 0.0f}), 0.0f);
}

// The fixture only lends its task manager here. No ball is made, so IsLive, which reads m_Ball,
// must not be called.
TEST_F(DirtBallTest, ABuffaloWithoutItsModelEndsAtOnce)
{
    ZefPtr<BuffaloOfLiesGraphicEntity> show(
        static_cast<BuffaloOfLiesGraphicEntity*>(BuffaloOfLiesGraphicEntity::sClass.CreateInstance()));
    const TaskId id = m_Manager->AddTask(show.Get());
    // Adding the show succeeds even without the model; it is the first tick that ends it.
    ASSERT_NE(id, kNoTask);
    RunTicks(1);
    EXPECT_EQ(m_Manager->GetTask(id), nullptr);
}

} // namespace
