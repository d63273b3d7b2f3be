// The cameras over a real land: the view ray's target when land and water both lie ahead, the
// line of sight and pull-in of a camera behind the land, and the fly camera's pull-back after its
// payload exploded, which stops at the land.
#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/CameraManagerService.h"
#include "code/brantle/camera/FlyCam.h"
#include "code/brantle/camera/LogicalCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "tests/code/brantle/land/LandTestSupport.h"

namespace {

// One solid block of 8 units a side centred on (0, 20, 0): its top is at 24.
class CameraOverLand : public LandFixture
{
protected:
    CameraOverLand()
    {
        EXPECT_EQ(m_Data->AddResource(XString("Water.Level"), 0.0f, 0, 0), S_OK);
        EXPECT_EQ(m_Data->AddResource(XString("Airstrike.WaterTarget"), int32_t(5), 0, 0), S_OK);
        ZefPtr<LandFrameStore> block = MakeStore("Block", 4, 4, 4, 1);
        block->m_Scale = {2.0f, 2.0f, 2.0f};
        block->m_Position = {0.0f, 20.0f, 0.0f};
        ZefPtr<LandFrameStore> root = MakeRoot("Level", {block.Get()});
        EXPECT_EQ(m_Land->BuildLand(root.Get(), false, nullptr, 0), S_OK);
    }
    ~CameraOverLand() override { CollisionManagerService::Reset(); }
};

TEST_F(CameraOverLand, TheNearerOfLandAndWaterAlongTheViewIsTheTarget)
{
    struct Case
    {
        const char* Name;
        float WaterLevel;
        bool LandOnly;
        float PointY;
        int32_t WaterTarget;
    };
    const Case cases[] = {
        {"LandBeforeWater", 0.0f, false, 24.0f, 0},
        {"WaterBeforeLand", 30.0f, false, 30.0f, 1},
        {"LandOnlyUnderWater", 30.0f, true, 24.0f, 0},
    };
    LogicalCamera camera("Test", 2);
    for (const Case& c : cases) {
        ASSERT_EQ(ZNSetDataFloat("Water.Level", c.WaterLevel), S_OK);
        XVector3 point{}, normal{};
        ASSERT_TRUE(camera.PredictTarget({0.0f, 100.0f, 0.0f}, {0.0f, -100.0f, 0.0f}, &point, &normal, c.LandOnly))
            << c.Name;
        EXPECT_NEAR(point.y, c.PointY, 0.2f) << c.Name;
        // The land's contact normal points out of the top face (not scaled to unit length).
        EXPECT_GT(normal.y, 0.0f) << c.Name;
        EXPECT_EQ(normal.x, 0.0f) << c.Name;
        EXPECT_EQ(normal.z, 0.0f) << c.Name;
        EXPECT_EQ(ZNDataIntOr("Airstrike.WaterTarget", -1), c.WaterTarget) << c.Name;
    }
}

TEST_F(CameraOverLand, ACameraBehindTheLandIsPulledInFrontOfIt)
{
    EXPECT_FALSE(HasLineOfSight({0.0f, 40.0f, 0.0f}, {0.0f, 2.0f, 0.0f}));
    EXPECT_TRUE(HasLineOfSight({0.0f, 40.0f, 0.0f}, {50.0f, 40.0f, 0.0f}));
    XVector3 position{0.0f, 2.0f, 0.0f};
    PullCameraOutOfLand(&position, {0.0f, 40.0f, 0.0f});
    EXPECT_NEAR(position.y, 24.0f, 0.2f);
    EXPECT_EQ(position.x, 0.0f);
    // In the clear nothing moves.
    XVector3 clear{50.0f, 40.0f, 0.0f};
    ConstrainCameraPosition(&clear, {0.0f, 40.0f, 0.0f});
    EXPECT_EQ(clear, (XVector3{50.0f, 40.0f, 0.0f}));
}

TEST_F(CameraOverLand, ATeleportNeedsGroundFacingUpAndARopeNeedsLandInReach)
{
    ASSERT_EQ(ZNSetDataFloat("Water.Level", -100.0f), S_OK);
    const float far[3] = {0.0f, 0.0f, 0.0f};
    for (const char* name : {"Airstrike.Direction", "Airstrike.TargetPoint", "Airstrike.UpVector"})
        EXPECT_EQ(m_Data->AddResource(XString(name), far, 0, 0), S_OK);
    EXPECT_EQ(m_Data->AddResource(XString("Airstrike.HasTarget"), int32_t(7), 0, 0), S_OK);
    EXPECT_EQ(m_Data->AddResource(XString("Airstrike.IsGribValidTarget"), int32_t(0), 0, 0), S_OK);
    EXPECT_EQ(m_Data->AddResource(XString("Ninja.MaxLength"), 300.0f, 0, 0), S_OK);
    ZefPtr<CameraManagerService> cameras(
        static_cast<CameraManagerService*>(CameraManagerService::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(cameras.Get()), kNoTask);
    LogicalCamera* view = cameras->GetCurrentCamera();
    ASSERT_NE(view, nullptr);
    // From under the block, looking up at its bottom face.
    view->Position = {0.0f, -10.0f, 0.0f};
    view->Target = {0.0f, 10.0f, 0.0f};
    cameras->UpdateTargettingInfo(false, true);
    EXPECT_EQ(ZNDataIntOr("Airstrike.HasTarget", -1), 0);
    cameras->UpdateTargettingInfo(false, false);
    EXPECT_EQ(ZNDataIntOr("Airstrike.HasTarget", -1), 1);
    XVector3 point{};
    ASSERT_EQ(ZNGetDataVector("Airstrike.TargetPoint", &point), S_OK);
    EXPECT_NEAR(point.y, 16.0f, 0.2f);
    cameras->UpdateTargettingInfo(true, false);
    EXPECT_EQ(ZNDataIntOr("Airstrike.HasTarget", -1), 1);
    // Beyond the rope's reach.
    ASSERT_EQ(ZNSetDataFloat("Ninja.MaxLength", 20.0f), S_OK);
    cameras->UpdateTargettingInfo(true, false);
    EXPECT_EQ(ZNDataIntOr("Airstrike.HasTarget", -1), 0);
    (void)cameras->RemoveTask(); // the manager lets go of its cameras and the seam
    EXPECT_EQ(CameraManagerService::Get(), nullptr);
}

TEST_F(CameraOverLand, AFlyCameraWhosePayloadIsGonePullsBackNoFurtherThanTheLandAndStaysAboveTheWater)
{
    struct Case
    {
        const char* Name;
        XVector3 Position;
        XVector3 Expected;
    };
    // Looking up from above the block: the pull-back goes down, 80 with the built-in tuning.
    const Case cases[] = {
        {"stops on the block", {0.0f, 60.0f, 0.0f}, {0.0f, 24.0f, 0.0f}},
        {"beside it, held above the water", {20.0f, 60.0f, 0.0f}, {20.0f, 10.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        FlyCam camera("FlyCam", 6);
        camera.Position = c.Position;
        camera.Target = c.Position + XVector3{0.0f, 10.0f, 0.0f};
        camera.Update(0.02f, nullptr); // no task manager: the payload is gone
        EXPECT_EQ(camera.GetHoldState(), FlyCam::kHolding) << c.Name;
        EXPECT_TRUE(camera.Position.IsNear(c.Expected, 0.2f)) << c.Name;
        const XVector3 held = camera.Position;
        camera.Update(0.02f, nullptr);
        EXPECT_EQ(camera.Position, held) << c.Name;
    }
}

} // namespace
