// The manual camera's controls, fed with the raw key and joystick records it hears: turning,
// pitching, moving, zooming and the game clock, and the keys it does not know.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/graphics/ManualCameraGraphicEntity.h"
#include "engine/kernel/input/InputMessage.h"

#include <cmath>
#include <limits>

namespace {

class ManualCameraTest : public CameraTest
{
protected:
    // The shared pose is static and outlives any one camera, so it is put back to its defaults
    // before the camera is created and again in TearDown. Otherwise a test would start wherever
    // the previous one had left the view, and the fixed positions expected below would not hold.
    void SetUp() override
    {
        CameraTest::SetUp();
        ManualCameraGraphicEntity::GetSharedPose() = ManualCameraGraphicEntity::SharedPose{};
        m_Camera = static_cast<ManualCameraGraphicEntity*>(ManualCameraGraphicEntity::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Camera.Get()), kNoTask);
    }
    void TearDown() override
    {
        (void)m_Camera->RemoveTask(); // gone already: nothing to remove
        // The test's own reference goes after the task is removed and before the base fixture
        // tears down, so the camera is not held past the task manager it was added to.
        m_Camera.Reset();
        ManualCameraGraphicEntity::GetSharedPose() = ManualCameraGraphicEntity::SharedPose{};
        CameraTest::TearDown();
    }
    // A key stays down until a second call releases it. S_OK is expected for every code, so the
    // unknown, negative and huge codes in the table must be accepted quietly and not refused.
    void Key(int32_t code, bool pressed)
    {
        InputKeyMessage key(code, pressed ? 1 : 0);
        EXPECT_EQ(m_Camera->HandleMessage(&key), S_OK);
    }
    void Axis(uint32_t axis, float value)
    {
        InputJoystickAxisMessage message(axis, 0, value);
        EXPECT_EQ(m_Camera->HandleMessage(&message), S_OK);
    }
    void Button(uint32_t button, bool pressed)
    {
        InputJoystickButtonMessage message(button, 0, pressed ? 1 : 0);
        (void)m_Camera->HandleMessage(&message);
    }
    // Update is called directly with 0 each time, so the movement measured is a fixed amount per
    // call and does not depend on a time that advances.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(m_Camera->Update(0), kTaskEveryFrame);
    }
    ManualCameraGraphicEntity::SharedPose& Pose() { return ManualCameraGraphicEntity::GetSharedPose(); }

    ZefPtr<ManualCameraGraphicEntity> m_Camera;
};

struct KeyCase
{
    const char* Name;
    int32_t Code;
    float Yaw, Pitch;
    // Facing +z with y up, left is +x, which is why A ends at x = 4 and D at x = -4.
    XVector3 Position;
};

class ManualCameraKeys : public ManualCameraTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(ManualCameraKeys, EachKeyMovesOrTurnsByAFixedAmountPerFrame)
{
    const KeyCase& c = GetParam();
    Key(c.Code, true);
    Frames(2);
    // The key is held for two frames and then up for one. W gives 200 + 2 * 2 = 204; a key that
    // stayed down after its release would add a third step and give 206.
    Key(c.Code, false);
    Frames(1);
    EXPECT_FLOAT_EQ(Pose().Yaw, c.Yaw);
    EXPECT_FLOAT_EQ(Pose().Pitch, c.Pitch);
    EXPECT_TRUE(Pose().Position.IsNear(c.Position, 1e-4f))
        << Pose().Position.x << " " << Pose().Position.y << " " << Pose().Position.z;
}

// Move speed 2, rotate speed 0.05, from (0, 40, 200) facing +z.
const KeyCase kKeyCases[] = {
    {"LeftArrowTurnsLeft", 203, 0.1f, 0.0f, {0, 40, 200}},
    {"RightArrowTurnsRight", 205, -0.1f, 0.0f, {0, 40, 200}},
    {"UpArrowPitchesDown", 200, 0.0f, -0.1f, {0, 40, 200}},
    {"DownArrowPitchesUp", 208, 0.0f, 0.1f, {0, 40, 200}},
    {"WMovesForward", 17, 0, 0, {0, 40, 204}},
    {"SMovesBack", 31, 0, 0, {0, 40, 196}},
    {"AStrafesLeft", 30, 0, 0, {4, 40, 200}},
    {"DStrafesRight", 32, 0, 0, {-4, 40, 200}},
    {"PageUpRises", 201, 0, 0, {0, 44, 200}},
    {"PageDownSinks", 209, 0, 0, {0, 36, 200}},
    {"UnknownKey", 57, 0, 0, {0, 40, 200}},
    {"NegativeCode", -5, 0, 0, {0, 40, 200}},
    {"HugeCode", 1 << 30, 0, 0, {0, 40, 200}},
};
INSTANTIATE_TEST_SUITE_P(Keys, ManualCameraKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ManualCameraTest, BothKeysOfAPairGoTheFirstWayAndShiftSpeedsUp)
{
    Key(203, true);
    Key(205, true);
    Key(200, true);
    Key(208, true);
    Key(17, true);
    Key(31, true);
    Frames(1);
    // The left arrow (203) wins over the right, but for pitch it is the down arrow (208) that wins
    // over the up arrow, hence the positive pitch.
    EXPECT_FLOAT_EQ(Pose().Yaw, 0.05f);
    EXPECT_FLOAT_EQ(Pose().Pitch, 0.05f);
    // Everything is released so that only shift and page up act in the next frame, and the height
    // is measured from here because W and S were held in the last one.
    for (int32_t code : {203, 205, 200, 208, 17, 31})
        Key(code, false);
    const XVector3 before = Pose().Position;
    Key(42, true);
    Key(201, true);
    Frames(1);
    // Shift makes the step of 2 into 8. The camera rises along its own up vector, which the pitch
    // of 0.05 tilts, so the height gained is 8 * cos(0.05), about 7.99.
    EXPECT_NEAR(Pose().Position.y - before.y, 8.0f * std::cos(Pose().Pitch), 1e-3f);
}

TEST_F(ManualCameraTest, ThePitchStopsShortOfVertical)
{
    Key(208, true);
    // Unlimited, 100 frames of 0.05 would reach 5 radians, well past vertical, where the up vector
    // could turn over.
    Frames(100);
    EXPECT_FLOAT_EQ(Pose().Pitch, ManualCameraGraphicEntity::kPitchLimit);
    EXPECT_TRUE(std::isfinite(Pose().Target.x));
    EXPECT_GT(Pose().Up.y, 0.0f);
}

TEST_F(ManualCameraTest, TheJoystickDrivesBothSidesOfAnAxisAndTheButtonsZoom)
{
    Axis(0, 0.5f); // strafe right
    Frames(1);
    // Half deflection gives the full key step of 2: past the dead band an axis acts like a pressed
    // key.
    EXPECT_TRUE(Pose().Position.IsNear({-2, 40, 200}, 1e-4f));
    // This must also release the side that 0.5 had pressed, or x would go on to -4.
    Axis(0, 0.2f); // inside the dead band: neither side
    Frames(1);
    EXPECT_TRUE(Pose().Position.IsNear({-2, 40, 200}, 1e-4f));
    Axis(0, std::numeric_limits<float>::quiet_NaN());
    Frames(1);
    EXPECT_TRUE(Pose().Position.IsNear({-2, 40, 200}, 1e-4f));
    Axis(77, 1.0f); // no such axis
    Frames(1);
    EXPECT_TRUE(Pose().Position.IsNear({-2, 40, 200}, 1e-4f));
    // Zoom in stops once at or below 0.2: its lowest value is just under it.
    Button(1, true);
    Frames(100);
    EXPECT_LE(m_Camera->GetZoom(), 0.2f);
    // A step is taken only while the zoom is above 0.2, so the last one can end below it by less
    // than one step.
    EXPECT_GT(m_Camera->GetZoom(), 0.2f - 0.03f);
    Button(1, false);
    Button(0, true);
    Frames(10);
    // Ten steps of 0.03 from between 0.17 and 0.2 end between 0.47 and 0.5, which the tolerance
    // covers.
    EXPECT_NEAR(m_Camera->GetZoom(), 0.47f, 0.03f);
}

TEST_F(ManualCameraTest, SlowingTheClockEndsAtZeroAndSpeedingUpGrowsFromThere)
{
    Key(74, true);
    Frames(200);
    // Compared exactly, as the scale has to be held at 0 and not merely come near it.
    EXPECT_EQ(Pose().ClockScale, 0.0f);
    Key(74, false);
    Key(78, true);
    Frames(1);
    // One step up shows at once, so the frames spent slowing at zero must not have built up a debt
    // below it.
    EXPECT_FLOAT_EQ(Pose().ClockScale, 0.01f);
}

TEST_F(ManualCameraTest, MovesTheWorldCameraItselfAndKeepsThePoseForTheNextUse)
{
    MakeSceneCameras();
    Key(17, true);
    Frames(3);
    EXPECT_EQ(World()->GetPosition(), Pose().Position);
    EXPECT_EQ(World()->GetTarget(), (Pose().Position + XVector3{0, 0, 1}));
    const XVector3 kept = Pose().Position;
    (void)m_Camera->RemoveTask();
    // W was still down when the old camera was removed. The new one must take over the shared pose
    // but not the held key, which would move it 2 further in the frame below.
    m_Camera = static_cast<ManualCameraGraphicEntity*>(ManualCameraGraphicEntity::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Camera.Get()), kNoTask);
    Frames(1);
    EXPECT_EQ(Pose().Position, kept);
}

} // namespace
