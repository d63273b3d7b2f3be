// The world graphics that payloads, crates and ropes reach: installed in front of the world
// before it while the lighting service lives, lights of their own on the model's mesh that follow
// it until placed, trails under the task named, and everything else passed on.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/land/LandTestSupport.h"

#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/graphics/LightRecord.h"
#include "code/brantle/graphics/LightingService.h"
#include "code/brantle/graphics/PayloadWorldGraphics.h"
#include "code/brantle/graphics/TrailGraphicEntity.h"
#include "code/brantle/graphics/WorldObjectGraphics.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

#include <limits>
#include <string>
#include <vector>

namespace {

// What reached the world installed before.
class EarlierWorld : public PayloadGraphicWorld
{
public:
    TaskId CreateText(TaskId, float) override
    {
        m_Calls.push_back("text");
        return 77;
    }
    int32_t CreateEffectAtLocator(XGraphicalInstanceCore*, const char* locator, const char*, TaskId, uint32_t) override
    {
        m_Calls.push_back(std::string("effect ") + locator);
        return 5;
    }
    std::vector<std::string> m_Calls;
};

// What the world objects' presentation reached: the presentation before it, the cameras, the
// particle effects.
class EarlierPresentation : public WorldPresentation
{
public:
    void PlaySoundAt(const char* sound, const XVector3&) override { m_Calls.push_back(std::string("sound ") + sound); }
    std::vector<std::string> m_Calls;
};

class RecordingCameras : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return -1; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    void RequestTrackCamera(const char* record, TaskId task) override
    {
        m_Calls.push_back(std::string("track ") + record + " " + std::to_string(task));
    }
    void RequestTrackCameraIfIdle(const char* record, TaskId task) override
    {
        m_Calls.push_back(std::string("idle track ") + record + " " + std::to_string(task));
    }
    std::vector<std::string> m_Calls;
};

class RecordingEffects : public ZNParticleEffects
{
public:
    uint32_t CreateParticleEffect(const XVector3& position, const char* effect, TaskId) override
    {
        m_Calls.push_back(std::string(effect) + " " + std::to_string(int(position.y)));
        return 1;
    }
    std::vector<std::string> m_Calls;
};

class PayloadWorldTest : public LandFixture
{
protected:
    PayloadWorldTest()
    {
        SetPayloadGraphicWorld(&m_Earlier);
        m_Lighting = static_cast<LightingService*>(LightingService::sClass.CreateInstance());
        EXPECT_NE(m_Manager->AddTask(m_Lighting.Get()), kNoTask);
    }
    ~PayloadWorldTest() override
    {
        m_Manager->RemoveAllTasks();
        SetPayloadGraphicWorld(nullptr);
        CollisionManagerService::Reset();
    }

    EarlierWorld m_Earlier;
    ZefPtr<LightingService> m_Lighting;
};

TEST_F(PayloadWorldTest, LightsAndTrailsAreAnsweredHereAndTheRestPassesOn)
{
    PayloadGraphicWorld& world = GetPayloadGraphicWorld();
    ASSERT_NE(&world, &m_Earlier);
    EXPECT_EQ(world.CreateText(kRootTaskId, 1.0f), 77u);
    EXPECT_EQ(world.CreateEffectAtLocator(nullptr, "fuse", "Smoke", kNoTask, 0), 5);
    EXPECT_EQ(m_Earlier.m_Calls, (std::vector<std::string>{"text", "effect fuse"}));
    EXPECT_EQ(world.CreatePointLight(nullptr), 0u);

    GribModelResources models;
    XGraphicalInstanceCore* raw = nullptr;
    ASSERT_EQ(models.Get()->CreateInstance("KQ.Grib", &raw, 8, false), S_OK);
    ZefPtr<XGraphicalInstanceCore> model;
    model.Attach(raw);
    const uint32_t light = world.CreatePointLight(model.Get());
    ASSERT_NE(light, 0u);
    auto& ours = static_cast<PayloadWorldGraphics&>(world);
    PointLightHandle* handle = ours.GetLight(light);
    ASSERT_NE(handle, nullptr);
    LightRecord* record = m_Lighting->GetRecord(handle->GetIndex());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->OwnLights, 1);
    EXPECT_EQ(record->SceneBin, 8u);
    EXPECT_EQ(record->Node.Get(), static_cast<XMeshInstance*>(model.Get()));
    // Unplaced, it follows its model; placed, it stays where it was put.
    (void)model->SetPosition(3.0f, 4.0f, 5.0f, true);
    (void)m_Lighting->Update(0);
    EXPECT_EQ(record->Position.y, 4.0f);
    world.SetPointLightPosition(light, {0.0f, 9.0f, 0.0f});
    (void)m_Lighting->Update(0);
    EXPECT_EQ(record->Position.y, 9.0f);
    world.SetPointLightColour(light, 0.5f, 0.25f, 1.0f);
    EXPECT_EQ(record->Colour.y, 0.25f);
    const uint16_t index = handle->GetIndex();
    world.ReleasePointLight(light);
    EXPECT_EQ(ours.GetLight(light), nullptr);
    EXPECT_EQ(m_Lighting->GetRecord(index), nullptr);

    // A trail under the task named, fed and finished through its id.
    const TaskId trail = world.StartTrail(m_Lighting->GetTaskId(), "NoSuchBitmap", 6.0f);
    ASSERT_NE(trail, kNoTask);
    auto* entity = static_cast<TrailGraphicEntity*>(m_Manager->GetTask(trail));
    EXPECT_EQ(entity->GetLength(), 6u);
    world.AddTrailPoints(trail, {1.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f});
    (void)entity->Update(0);
    EXPECT_EQ(entity->GetSampleCount(0), 2u);
    world.FinishTrail(trail);
    EXPECT_TRUE(entity->IsFinishing());
    world.AddTrailPoints(kRootTaskId, {}, {}); // not a trail: nothing
    // A length that is no number gives the default trail.
    const TaskId odd = world.StartTrail(kRootTaskId, "NoSuchBitmap", std::numeric_limits<float>::quiet_NaN());
    ASSERT_NE(odd, kNoTask);
    EXPECT_EQ(static_cast<TrailGraphicEntity*>(m_Manager->GetTask(odd))->GetLength(),
              TrailGraphicEntity::kDefaultLength);

    // The service's clean-up puts the earlier world back.
    m_Manager->RemoveAllTasks();
    EXPECT_EQ(&GetPayloadGraphicWorld(), &m_Earlier);
}

TEST_F(PayloadWorldTest, TheWorldObjectsEffectsAndCrateCameraReachTheParticlesAndTheCamerasWhileTheServiceLives)
{
    // The lighting service of the fixture installed its presentation at its start; a fresh one
    // chains in front of an earlier presentation and puts it back when it goes.
    EXPECT_NE(dynamic_cast<WorldObjectGraphics*>(&GetWorldPresentation()), nullptr);
    m_Manager->RemoveAllTasks();
    EXPECT_EQ(dynamic_cast<WorldObjectGraphics*>(&GetWorldPresentation()), nullptr);

    EarlierPresentation earlier;
    SetWorldPresentation(&earlier);
    RecordingCameras cameras;
    RecordingEffects effects;
    ZNSetCameraDirector(&cameras);
    ZNSetParticleEffects(&effects);
    WorldObjectGraphics objects;
    objects.Install();
    WorldPresentation& shown = GetWorldPresentation();
    ASSERT_EQ(&shown, &objects);
    shown.CreateEffect("ZNP_PickupFX", {0.0f, 7.0f, 0.0f});
    shown.CreateEffect("", {}); // no name: nothing
    shown.PlaySoundAt("CrateSpawn", {});
    EXPECT_TRUE(cameras.m_Calls.empty()) << "a crate's track camera is the match's, asked of the director by the crate";
    EXPECT_EQ(effects.m_Calls, (std::vector<std::string>{"ZNP_PickupFX 7"}));
    EXPECT_EQ(earlier.m_Calls, (std::vector<std::string>{"sound CrateSpawn"}));
    objects.Uninstall();
    EXPECT_EQ(&GetWorldPresentation(), &earlier);

    // Without cameras or particles every request does nothing.
    ZNSetCameraDirector(nullptr);
    ZNSetParticleEffects(nullptr);
    objects.Install();
    objects.CreateEffect("ZNP_PickupFX", {});
    objects.Uninstall();
    SetWorldPresentation(nullptr);
    EXPECT_TRUE(cameras.m_Calls.empty());
    EXPECT_EQ(effects.m_Calls.size(), 1u);
}

} // namespace
