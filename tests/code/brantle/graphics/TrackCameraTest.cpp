// The track camera: it starts from the world camera's view, cuts when the entity leaves the
// screen (at once when it starts off screen and the record asks for that), never to a viewpoint
// on the other side of the motion and never sooner than the least time after the last cut, backs
// away from an entity that comes close, and keeps a pose of numbers with a lost, sunken or
// not-a-number entity or without its record. The simple camera takes the view an entity defines
// and leaves the view alone for any other entity.
#include "tests/code/brantle/graphics/CameraTestSupport.h"

#include "code/brantle/camera/CameraGeometry.h"
#include "code/brantle/camera/CameraKind.h"
#include "code/brantle/camera/SimpleCamera.h"
#include "code/brantle/camera/TrackCamera.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/TrackCameraContainer.h"
#include "code/brantle/weapons/FloodLogicEntity.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"

#include <cmath>
#include <limits>
#include <string>

// A payload whose flight the test sets.
class TrackTestPayload : public PayloadLogicEntity
{
    ZEF_DECLARE_CLASS(TrackTestPayload, PayloadLogicEntity, "{5b0e2f3c-7d41-4a8e-9c16-2e8f0a7d3b54}")
public:
    ZefResult HandleMessage(TaskMessage* message) override { return LogicEntity::HandleMessage(message); }
    int32_t Update(uint32_t) override { return kTaskNoMoreUpdates; }
    XVector3 GetPosition(uint32_t) const override { return Where; }
    XVector3 GetVelocity(uint32_t) const override { return Speed; }
    void SetEvent(const XVector3& point, const XVector3& velocity)
    {
        m_vEventPosition = point;
        m_vEventVelocity = velocity;
    }
    XVector3 Where{0.0f, 0.0f, 0.0f};
    XVector3 Speed{10.0f, 0.0f, 0.0f};
};

ZEF_IMPLEMENT_CLASS(TrackTestPayload, PayloadLogicEntity)

namespace {

const float kTrackNoNumber = std::numeric_limits<float>::quiet_NaN();

bool TrackFinite(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

class TrackCameraTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        MakeSceneCameras();
        ASSERT_EQ(World()->SetPosition({0, 100, 600}), S_OK);
        ASSERT_EQ(World()->SetTarget({0, 0, 0}), S_OK);
        ASSERT_EQ(World()->SetUp({0, 1, 0}), S_OK);
        // The view the track camera reads is the match's (the logical eye): here, that camera.
        SetCameraLogicalEye(World());
        SetFloat("Water.RiseSpeed.Graphic", 0.0f);
        SetVector("Camera.Track.EventPosition", {0, 0, 0});
        SetVector("Camera.Track.EventVelocity", {0, 0, 0});
        ZefPtr<TrackCameraContainer> record = NewRecord<TrackCameraContainer>();
        m_Record = record.Get();
        // Across the event's direction (+x here, so the side axis is -z), up, along it.
        const XVector3 points[] = {{300, 50, 0}, {-300, 50, 0}, {-600, 150, 0}};
        XVector3* viewPoints = m_Record->m_ViewPoint.Edit(3);
        ASSERT_NE(viewPoints, nullptr);
        for (int i = 0; i < 3; ++i)
            viewPoints[i] = points[i];
        m_Record->SetMinTimeBetweenCuts(1000);
        m_Record->SetMinPosition(10.0f);
        m_Record->SetMinPreferredDistance(100.0f);
        m_Record->SetZoomSpeed(0.05f);
        m_Record->SetUpSpeed(0.1f);
        m_Record->SetLookSpeed(0.1f);
        m_Record->SetCamera2ObjectDistance(2000.0f);
        m_Record->SetCutWhenStartOffScreen(false);
        ASSERT_EQ(m_Manager->AddResource(XString("TestTrackCamera"), static_cast<XContainer*>(record.Get()),
                                         kMatchSection, 0),
                  S_OK);
        // The data keeps its own copy: the test tunes that one.
        XContainer* stored = nullptr;
        ASSERT_EQ(ZNGetDataContainer("TestTrackCamera", &stored), S_OK);
        m_Record = static_cast<TrackCameraContainer*>(stored);
        m_Payload = static_cast<TrackTestPayload*>(TrackTestPayload::sClass.CreateInstance());
        m_PayloadTask = m_Tasks->m_Manager->AddTask(m_Payload.Get());
        ASSERT_NE(m_PayloadTask, kNoTask);
        m_Payload->SetEvent({500, 0, 0}, {1, 0, 0});
        SetText("Camera.Data", "TestTrackCamera");
        SetInt("Camera.Entity.TaskId", int32_t(m_PayloadTask));
    }
    void TearDown() override
    {
        SetCameraLogicalEye(nullptr);
        if (m_Payload)
            (void)m_Payload->RemoveTask(); // gone already: nothing to remove
        m_Payload.Reset();
        CameraTest::TearDown();
    }

    TrackCameraContainer* m_Record = nullptr;
    ZefPtr<TrackTestPayload> m_Payload;
    TaskId m_PayloadTask = kNoTask;
};

TEST_F(TrackCameraTest, CutsWhenTheEntityLeavesTheScreenKeepingTheMotionsSideAndTheLeastTime)
{
    TrackCamera camera("Track", kCameraKindTrack);
    camera.Activate();
    EXPECT_EQ(camera.Position, (XVector3{0, 100, 600}));
    EXPECT_EQ(camera.Target, (XVector3{0, 0, 0}));
    camera.Update(0.02f, nullptr);
    EXPECT_TRUE(camera.HasSeenEntity());
    EXPECT_EQ(camera.GetCurrentViewpoint(), -1);
    // Off the screen: the first viewpoint sees it but from the far side of its motion.
    m_Payload->Where = {2100, 30, 0};
    camera.Update(0.02f, nullptr);
    ASSERT_EQ(camera.GetCurrentViewpoint(), 1);
    EXPECT_EQ(camera.Position, (XVector3{500, 50, 300}));
    EXPECT_LT((camera.Target - XVector3{2100, 30, 0}).Length(), 0.01f);
    EXPECT_EQ(camera.GetMsSinceCut(), 0u);
    // The water drowns that viewpoint; the next cut waits for the least time between cuts.
    SetFloat("Water.Level", 60.0f);
    for (int step = 1; step < 50; ++step) {
        camera.Update(0.02f, nullptr);
        ASSERT_EQ(camera.GetCurrentViewpoint(), 1) << step;
    }
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(camera.GetCurrentViewpoint(), 2);
    EXPECT_EQ(camera.Position, (XVector3{500, 150, 600}));
}

TEST_F(TrackCameraTest, AStartOffScreenCutsAtOnceOnlyWhenTheRecordAsks)
{
    m_Payload->Where = {0, 30, 2000};
    {
        TrackCamera camera("Track", kCameraKindTrack);
        camera.Activate();
        for (int step = 0; step < 100; ++step)
            camera.Update(0.02f, nullptr);
        EXPECT_EQ(camera.GetCurrentViewpoint(), -1);
    }
    m_Record->SetCutWhenStartOffScreen(true);
    TrackCamera camera("Track", kCameraKindTrack);
    camera.Activate();
    camera.Update(0.02f, nullptr);
    EXPECT_NE(camera.GetCurrentViewpoint(), -1);
}

TEST_F(TrackCameraTest, BacksAwayFromAnEntityComingCloseButNotFromOneMovingAway)
{
    m_Payload->Where = {0, 100, 550};
    m_Payload->Speed = {0, 0, 1};
    TrackCamera camera("Track", kCameraKindTrack);
    camera.Activate();
    float last = camera.Position.z;
    for (int step = 0; step < 100; ++step) {
        camera.Update(0.02f, nullptr);
        ASSERT_GT(camera.Position.z, last) << step;
        last = camera.Position.z;
    }
    EXPECT_NEAR((camera.Position - m_Payload->Where).Length(), 100.0f, 1.0f);
    // Moving away along the view, it is left to go.
    m_Payload->Where = {0, 100, 640};
    m_Payload->Speed = {0, 0, -1};
    camera.Update(0.02f, nullptr);
    const XVector3 held = camera.Position;
    camera.Update(0.02f, nullptr);
    EXPECT_EQ(camera.Position, held);
}

struct HostileTrackCase
{
    const char* Name;
    const char* Record;
    XVector3 Where, Speed, Event;
    bool Remove;
};

class TrackCameraHostile : public TrackCameraTest, public ::testing::WithParamInterface<HostileTrackCase>
{
};

TEST_P(TrackCameraHostile, KeepsAPoseOfNumbers)
{
    const HostileTrackCase& c = GetParam();
    SetText("Camera.Data", c.Record);
    TrackCamera camera("Track", kCameraKindTrack);
    camera.Activate();
    const XVector3 stored = camera.GetEntityPosition();
    m_Payload->Where = c.Where;
    m_Payload->Speed = c.Speed;
    m_Payload->SetEvent(c.Event, c.Speed);
    if (c.Remove) {
        (void)m_Payload->RemoveTask(); // the entity is gone
        Pass(20);
    }
    for (int step = 0; step < 100; ++step)
        camera.Update(0.02f, nullptr);
    EXPECT_TRUE(TrackFinite(camera.Position) && TrackFinite(camera.Target) && TrackFinite(camera.Up)) << c.Name;
    EXPECT_TRUE(TrackFinite(camera.GetEntityPosition())) << c.Name;
    if (c.Remove || c.Where.y < -40.0f) {
        EXPECT_EQ(camera.GetEntityPosition(), stored) << c.Name;
    }
}

const HostileTrackCase kHostileTracks[] = {
    {"NotANumberEntity", "TestTrackCamera", {kTrackNoNumber, 0, 0}, {kTrackNoNumber, 0, 0}, {0, 0, 0}, false},
    {"NotANumberEvent", "TestTrackCamera", {2100, 30, 0}, {10, 0, 0}, {kTrackNoNumber, 0, kTrackNoNumber}, false},
    {"FarAwayEntity", "TestTrackCamera", {1e30f, 1e30f, -1e30f}, {1e30f, 0, 0}, {1e30f, 0, 0}, false},
    // More than 40 under the water: the stored data stays.
    {"SunkenEntity", "TestTrackCamera", {2100, -41, 0}, {10, 0, 0}, {0, 0, 0}, false},
    {"EntityGone", "TestTrackCamera", {2100, 30, 0}, {10, 0, 0}, {0, 0, 0}, true},
    {"NoRecord", "NoSuchCamera", {2100, 30, 0}, {10, 0, 0}, {0, 0, 0}, false},
    {"StandingEntityAtTheCamera", "TestTrackCamera", {0, 100, 600}, {0, 0, 0}, {0, 100, 600}, false},
};
INSTANTIATE_TEST_SUITE_P(Entities, TrackCameraHostile, ::testing::ValuesIn(kHostileTracks),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TrackCameraTest, TheManagerStartsTheTrackCameraForARequest)
{
    CameraManagerService* cameras = StartManager();
    SetInt("Camera.LastTrackCam", -1000);
    cameras->RequestTrackCamera("TestTrackCamera", m_PayloadTask);
    (void)cameras->Step(0);
    auto* track = dynamic_cast<TrackCamera*>(cameras->GetEntityCamera());
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetEntity(), m_PayloadTask);
    EXPECT_EQ(cameras->GetCameraKind(), kCameraKindTrack);
}

TEST_F(TrackCameraTest, TheSimpleCameraTakesTheViewTheEntityDefines)
{
    SetFloat("Flood.Delta", 0.0f);
    ZefPtr<FloodLogicEntity> flood(static_cast<FloodLogicEntity*>(FloodLogicEntity::sClass.CreateInstance()));
    const TaskId floodTask = m_Tasks->m_Manager->AddTask(flood.Get());
    ASSERT_NE(floodTask, kNoTask);
    SetText("Camera.Data", "");
    for (TaskId task : {floodTask, m_PayloadTask, TaskId(123456)}) {
        SetInt("Camera.Entity.TaskId", int32_t(task));
        SimpleCamera camera("Simple", kCameraKindSimple);
        camera.Activate();
        if (task == floodTask) {
            EXPECT_EQ(camera.Position, flood->GetCameraPosition());
            EXPECT_EQ(camera.Target, flood->GetCameraTarget());
        } else {
            // Any other entity, or none: the view stays where the world camera was.
            EXPECT_EQ(camera.Position, (XVector3{0, 100, 600})) << task;
            EXPECT_EQ(camera.Target, (XVector3{0, 0, 0})) << task;
        }
        camera.Update(0.02f, nullptr);
        EXPECT_GE(camera.Target.y, -40.0f);
    }
    (void)flood->RemoveTask(); // gone already: nothing to remove
}

} // namespace
