// The airstrike's helicopter: drawn once when the run announces itself, at the run's start point
// facing its flight, flying the run's begin clip with the end clip queued behind it, with a rotor
// sound at each rotor, a trail at each trail locator and a light; the run rides its camera and the
// cut-scene frame is up while it flies. It goes when its end clip is over, though the run still
// waits, taking its trails, sounds, light and the cut-scene frame with it.
#include "tests/code/brantle/grib/GribModelResources.h"
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/BomberLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "code/brantle/weapons/graphics/BomberGraphicEntity.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "code/brantle/weapons/graphics/PayloadGraphicWorld.h"
#include "code/brantle/weapons/graphics/SuperBomberGraphicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/instances/XMeshInstance.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The helicopter's lights and effects as the test sees them.
class BomberTestGraphics : public PayloadGraphicWorld
{
public:
    // The fixed id 5 lets the tests follow this light: the helicopter must report it from GetLight
    // and hand the same id to ReleasePointLight when it goes.
    uint32_t CreatePointLight(XGraphicalInstanceCore* model) override
    {
        m_LightOn = model;
        return 5;
    }
    void ReleasePointLight(uint32_t light) override { m_Released.push_back(light); }
    // Ids count up from 41 because the entry is added before the size is read: the first trail
    // gets 40 + 1 = 41, the second 42. The test of the helicopter's end looks for exactly these
    // two numbers in the emitter messages.
    int32_t CreateEffectAtLocator(XGraphicalInstanceCore* model, const char* locator, const char* effect, TaskId,
                                  uint32_t) override
    {
        m_EffectsOn = model;
        m_Effects.push_back(std::string(effect) + " at " + locator);
        return 40 + static_cast<int32_t>(m_Effects.size());
    }

    XGraphicalInstanceCore* m_LightOn = nullptr;
    XGraphicalInstanceCore* m_EffectsOn = nullptr;
    std::vector<uint32_t> m_Released;
    std::vector<std::string> m_Effects;
};

class BomberGraphicTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        m_Models = std::make_unique<GribModelResources>(
            std::vector<GribModelResources::Model>{{"BomberHelicopter", "bomberhelicopter.zef", 47, 8}});
        SetPayloadGraphicWorld(&m_Graphics);
        WeaponsFixture::SetUp();
        auto* record = AddWeapon<PayloadWeaponPropertiesContainer>("kWeaponAirstrike");
        record->SetIsBomberWeapon(true);
        record->SetIsAffectedByGravity(true);
        record->SetLifeTime(-1);
        // The flight direction is the cursor's direction crossed with up: (0,0,1) x (0,1,0) =
        // (-1,0,0), so this run flies along -x.
        const float direction[3] = {0.0f, 0.0f, 1.0f}, up[3] = {0.0f, 1.0f, 0.0f};
        const float target[3] = {100.0f, 10.0f, 50.0f}, zero[3] = {0.0f, 0.0f, 0.0f};
        // The first pair fixes the element type for the whole list; the braced entries after it
        // are converted to it.
        for (const auto& [name, value] : {std::pair{"Airstrike.Direction", direction},
                                          {"Airstrike.UpVector", up},
                                          {"Airstrike.TargetPoint", target},
                                          {"Bomber.Direction", zero}})
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        // The run flies at the land height plus the extra height, 100 + 150 = 250, which the first
        // test expects of the model.
        for (const auto& [name, value] :
             {std::pair{"Bomber.GroundSpeed", 0.4f}, {"Bomber.ExtraHeight", 150.0f}, {"Land.MaxHeight", 100.0f}})
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        // The u suffix makes these unsigned, the type ZNGetDataBool reads back. A run steps both
        // animation indices on before it flies, so the 0 stored here becomes 1 and the clips are
        // bombrun_start2 and bombrun_end2.
        for (const auto& [name, value] : {std::pair{"Bomber.BlitzDuration", 1000u},
                                          {"Bomber.NumBombs", 0u},
                                          {"Bomber.Begin.AnimIndex", 0u},
                                          {"Bomber.End.AnimIndex", 0u},
                                          {"Bomber.Mesh", 0u}})
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        ASSERT_EQ(m_Manager->AddResource(XString("Bomber.EffectName"), "ZNP_BomberTrail", kMatchSection, 0), S_OK);
        m_Spawner = static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance());
        ASSERT_NE(AddTask(m_Spawner.Get()), kNoTask);
        m_Real = GetWeaponSceneCameraFollower();
        // The follower below captures nothing, so it reaches this fixture's list through the
        // static pointer, which must be set before a helicopter asks for the camera.
        s_Asked = &m_AskedCamera;
        SetWeaponSceneCameraFollower([](TaskId graphic) { s_Asked->push_back(graphic); });
        Pass(1000);
    }
    void TearDown() override
    {
        // The real follower goes back before s_Asked is cleared, or a late camera request would
        // write through a null pointer. Tasks are removed while the graphic world is still set,
        // because a helicopter that goes releases its light through it.
        SetWeaponSceneCameraFollower(m_Real);
        s_Asked = nullptr;
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Bomber.Reset();
        m_Spawner.Reset();
        SetPayloadGraphicWorld(nullptr);
        m_Models.reset();
        WeaponsFixture::TearDown();
    }
    // The weapon name must be set before AddTask, which launches the run. The reference in
    // m_Bomber keeps the run readable for the test; a second call would replace it.
    TaskId Fly()
    {
        m_Bomber = static_cast<BomberLogicEntity*>(BomberLogicEntity::sClass.CreateInstance());
        m_Bomber->SetWeaponName("kWeaponAirstrike");
        return AddTask(m_Bomber.Get());
    }
    // Walks the direct children of the task, not their children, until 0 or kNoTask, and keeps
    // those the dynamic_cast accepts. The pointers hold no reference, so ask again after a Pass
    // that may have removed a task.
    template <class Picture> static std::vector<Picture*> Under(TaskId parent)
    {
        std::vector<Picture*> found;
        TaskManager* tasks = ZefGetTaskManager();
        for (TaskId child = tasks->GetFirstChildTask(parent); child != 0 && child != kNoTask;
             child = tasks->GetNextSiblingTask(child))
            if (auto* picture = dynamic_cast<Picture*>(tasks->GetTask(child)))
                found.push_back(picture);
        return found;
    }

    std::unique_ptr<GribModelResources> m_Models;
    BomberTestGraphics m_Graphics;
    ZefPtr<GraphicalSpawningService> m_Spawner;
    ZefPtr<BomberLogicEntity> m_Bomber;
    WeaponSceneCameraFollower m_Real = nullptr;
    std::vector<TaskId> m_AskedCamera;
    static inline std::vector<TaskId>* s_Asked = nullptr;
};

TEST_F(BomberGraphicTest, TheAnnouncedRunFliesTheHelicopterWithItsSoundsTrailsLightAndCamera)
{
    ClearHeard();
    const TaskId run = Fly();
    ASSERT_NE(run, kNoTask);
    // Adding the run has already announced it, so this is a second announcement, and it must not
    // put another helicopter under the same run.
    SendInt("LogicEntity.Created", int32_t(run));
    const std::vector<BomberGraphicEntity*> helicopters = Under<BomberGraphicEntity>(run);
    ASSERT_EQ(helicopters.size(), 1u) << "announced twice, drawn once";
    BomberGraphicEntity* helicopter = helicopters[0];
    ASSERT_TRUE(helicopter->IsSetUp());
    ASSERT_NE(helicopter->GetModel(), nullptr);

    // Where the run starts, facing its flight (across the cursor's heading, along -x).
    const XVector3 start = m_Bomber->GetStartPoint();
    const float* at = helicopter->GetModel()->GetPosition();
    ASSERT_NE(at, nullptr);
    EXPECT_FLOAT_EQ(at[0], start.x);
    EXPECT_FLOAT_EQ(at[1], 250.0f);
    EXPECT_FLOAT_EQ(at[2], start.z);
    EXPECT_NEAR(helicopter->GetDirection().x, m_Bomber->GetFlightDirection().x, 1e-6f);
    EXPECT_NEAR(helicopter->GetHeading(), SuperBomberGraphicEntity::YawOf(m_Bomber->GetFlightDirection()), 1e-6f);
    // The run's animations, the end one queued behind the begin one.
    EXPECT_STREQ(helicopter->GetClip(0), "bombrun_start2");
    EXPECT_STREQ(helicopter->GetClip(1), "bombrun_end2");
    EXPECT_GE(helicopter->GetClipHandle(), 0);

    EXPECT_EQ(m_World.m_Sounds, (std::vector<std::string>{"Bomber", "Bomber"})) << "one at each rotor";
    // Both rotors get the same handle here, so it is the list of two names above that shows two
    // sounds were started.
    EXPECT_EQ(helicopter->GetSound(0), 7u);
    EXPECT_EQ(helicopter->GetSound(1), 7u);
    EXPECT_EQ(m_Graphics.m_Effects,
              (std::vector<std::string>{"ZNP_BomberTrail at trail1", "ZNP_BomberTrail at trail2"}));
    EXPECT_EQ(m_Graphics.m_EffectsOn, helicopter->GetModel());
    EXPECT_EQ(helicopter->GetLight(), 5u);
    EXPECT_EQ(m_Graphics.m_LightOn, helicopter->GetModel()) << "without the empty node, on the helicopter";
    // SetUp stored 0 in Bomber.Mesh, so finding the helicopter's task id there shows that it was
    // written during the launch.
    uint32_t mesh = 0;
    EXPECT_EQ(ZNGetDataBool("Bomber.Mesh", &mesh), S_OK);
    EXPECT_EQ(mesh, uint32_t(helicopter->GetTaskId()));
    EXPECT_EQ(m_AskedCamera, (std::vector<TaskId>{helicopter->GetTaskId()})) << "the run rides its camera";
    EXPECT_EQ(Count("EFMV.Start"), 1);
    EXPECT_EQ(Count("EFMV.End"), 0);
}

TEST_F(BomberGraphicTest, TheHelicopterGoesWhenItsEndClipIsOverThoughTheRunStillWaits)
{
    const TaskId run = Fly();
    ASSERT_NE(run, kNoTask);
    BomberGraphicEntity* helicopter = Under<BomberGraphicEntity>(run).at(0);
    auto* model = static_cast<XMeshInstance*>(helicopter->GetModel());
    ASSERT_NE(model, nullptr);
    const int32_t clip = helicopter->GetClipHandle();
    ClearHeard();
    // The begin clip alone is not the end.
    ASSERT_EQ(model->Update(4.5f), S_OK);
    // The helicopter looks at its clip when tasks are updated, so each model step needs a pass
    // after it before the children are counted.
    Pass(m_Time + 20);
    ASSERT_EQ(Under<BomberGraphicEntity>(run).size(), 1u);
    EXPECT_FALSE(model->IsAnimFinished(clip));
    // Past the end clip too.
    ASSERT_EQ(model->Update(7.0f), S_OK);
    Pass(m_Time + 20);
    EXPECT_TRUE(Under<BomberGraphicEntity>(run).empty());
    EXPECT_NE(ZefGetTaskManager()->GetTask(run), nullptr) << "the run ends on its own time";
    EXPECT_EQ(Count("EFMV.End"), 1);
    EXPECT_EQ(Count("Particle.DelGraphicalEmitter 41"), 1);
    EXPECT_EQ(Count("Particle.DelGraphicalEmitter 42"), 1);
    EXPECT_EQ(m_World.m_LoopSound, 0u) << "the rotors stop with the helicopter";
    EXPECT_EQ(m_Graphics.m_Released, (std::vector<uint32_t>{5}));
}

} // namespace
