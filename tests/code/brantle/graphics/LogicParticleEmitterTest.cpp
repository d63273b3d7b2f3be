// The particle effects that act on Gribs: the particle handler gives a record with a collision
// frequency a logic emitter, which runs in the logic ticks, touches each Grib once for its immune
// time (damage, push and poison through messages), never kills with light, raises the water once
// per Grib touched, stops only on its own id, leaves at once when it cannot start, and gets its
// picture from the spawning service when it has sprites; the picture plays the emitter's sound.
#include "tests/code/brantle/graphics/CameraTestSupport.h"
#include "tests/code/brantle/graphics/ParticleTestSounds.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/data/world/ParticleMeshNamesContainer.h"
#include "code/brantle/graphics/ParticleEmitterGraphicEntity.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/rules/particles/ParticleEmitterLogicEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "code/brantle/weapons/graphics/GraphicalSpawningService.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// A Grib as the gas sees it: a sphere it owns, and the blows it was dealt.
class GasTargetEntity : public LogicEntity
{
    // The class records the blows it is sent, so the tests can count touches and read the numbers
    // the emitter put into each message.
    ZEF_DECLARE_CLASS(GasTargetEntity, LogicEntity, "{6b0e2d4a-93f1-4c7e-8a15-d2c94f7b3e60}")
public:
    ZefResult HandleMessage(TaskMessage* message) override
    {
        // Other messages make the cast yield null and are not recorded; both sorts still go on to
        // the base class. Blows are kept as copies, because the message itself belongs to the
        // sender.
        if (const auto* blow = dynamic_cast<const DamageImpulseMessage*>(message))
            Blows.push_back(*blow);
        return LogicEntity::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return 20; }
    std::vector<DamageImpulseMessage> Blows;
    CollisionObjectHandle Sphere;
};
ZEF_IMPLEMENT_CLASS(GasTargetEntity, LogicEntity)

class GasGribs : public ZNGribManagerView
{
public:
    int32_t GetActiveGribSlot() override { return -1; }
    // Turns the task that owns a touched sphere back into a Grib slot. A task that was not
    // registered through Grib() gives -1.
    int32_t GetGribSlotOfTask(TaskId task) override
    {
        for (size_t i = 0; i < Tasks.size(); ++i)
            if (Tasks[i] == task)
                return int32_t(Slots[i]);
        return -1;
    }
    // Tasks and Slots run in parallel: Tasks[i] sits in Slots[i]. Push to both or the search above
    // reads a wrong slot or runs past the end of Slots.
    std::vector<TaskId> Tasks;
    std::vector<int32_t> Slots;
};

class LogicParticleEmitterTest : public CameraTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the values and the task manager used below are its
        // own.
        CameraTest::SetUp();
        // Without wind the cloud stays around its start point, so whether a Grib is touched
        // depends on the distances the tests choose.
        SetFloat("Wind.Direction", 0.0f);
        SetFloat("Wind.Speed", 0.0f);
        SetInt("Wind.Mode", 0);
        // The water starts far below the effects, which sit at heights 0, 6 and 300, and each rise
        // adds 5.
        SetFloat("Water.Level", -1000.0f);
        SetFloat("Water.RiseAmount", 5.0f);
        SetInt("Grib.Poison.Default", 0);
        // The view is handed over as a plain pointer to a fixture member, so TearDown has to take
        // it back before the fixture is destroyed.
        ZNSetGribManagerView(&m_Gribs);
        m_Noter = Noter({"Grib.Poison", "Grib.Antidote", "Grib.ApplyLightside"});
        m_Service = static_cast<ParticleHandlerService*>(ParticleHandlerService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Service.Get()), kNoTask);
    }
    void TearDown() override
    {
        // The tasks leave first, while the Grib view and the collision service are still in place;
        // the references, the view and the collision state are dropped after them.
        m_Tasks->m_Manager->RemoveAllTasks();
        m_Targets.clear();
        m_Service.Reset();
        m_Spawner.Reset();
        ZNSetGribManagerView(nullptr);
        CollisionManagerService::Reset();
        CameraTest::TearDown();
    }
    // A still cloud: one particle every 100 ms living a second, at most max, touching every Grib.
    ParticleEmitterContainer* Gas(const char* name, uint16_t max, GribCollideEnum kind)
    {
        // The manager keeps its own copy of an added record: that one is edited.
        (void)AddRecord<ParticleEmitterContainer>(name);
        XContainer* stored = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &stored), S_OK);
        auto* e = dynamic_cast<ParticleEmitterContainer*>(stored);
        if (e == nullptr)
            return nullptr;
        // One particle every 100 ms with a life of 1000 ms makes about ten alive at once, which is
        // why the tests mostly pass a maximum of 10.
        e->m_EmitterSpawnFreq = 100;
        e->m_EmitterNumSpawn = 1;
        e->m_ParticleLife = 1000;
        e->m_EmitterMaxParticles = max;
        e->m_EmitterLifeTime = 0xFFFF;
        e->m_ParticleAlpha = 1.0f;
        e->m_ParticleSize = ZnVector2f{2.0f, 2.0f};
        e->m_ParticleCollisionFreq = 1;
        // Together with the Gribs' spheres of radius 8 this gives a reach of 18 between centres:
        // Gribs at 4, 5, 6 and 15 units from an effect are touched, one at 500 is not.
        e->m_ParticleCollisonRadius = 10.0f;
        e->m_ParticleCollisionGribDamageMagnitude = 5;
        e->m_ParticleCollisionGribImpulseMagnitude = 2.0f;
        e->m_ParticleCollisionGribType = kind;
        return e;
    }
    GasTargetEntity* Grib(int32_t slot, const XVector3& at, uint16_t energy)
    {
        // The task must be added before the sphere gets its owner, since the owner is the task id
        // that AddTask returns. That id is also what GetGribSlotOfTask looks up when a particle
        // meets the sphere.
        ZefPtr<GasTargetEntity> target(static_cast<GasTargetEntity*>(GasTargetEntity::sClass.CreateInstance()));
        const TaskId task = m_Tasks->m_Manager->AddTask(target.Get());
        EXPECT_NE(task, kNoTask);
        target->Sphere.CreateAt(at, 8.0f, kCollisionGrib, 0);
        target->Sphere.SetOwner(task);
        m_Gribs.Tasks.push_back(task);
        m_Gribs.Slots.push_back(slot);
        GribDataContainer* data = ZNGetGribData(slot);
        EXPECT_NE(data, nullptr);
        if (data != nullptr) {
            // Energy decides whether light may do damage, so each test sets it per Grib; the
            // pending damage is cleared so that nothing left over takes part.
            data->m_Position = at;
            data->m_Energy = energy;
            data->m_DamagePending = 0;
        }
        // The fixture's reference keeps the returned raw pointer valid until TearDown clears the
        // list, even after the task has left the manager.
        m_Targets.push_back(target);
        return target.Get();
    }
    ParticleEffectId Start(const char* effect)
    {
        const XVector3 at{0.0f, 0.0f, 0.0f};
        return CreateParticleEffect(&at, effect, 0, 0.0f, -1);
    }
    // Walks the direct children of the particle handler and returns the first logic emitter, or
    // null when there is none. With several effects running it can't tell them apart, so tests get
    // rid of the earlier emitter before asking for a later one.
    ParticleEmitterLogicEntity* Emitter() const
    {
        TaskManager* tasks = m_Tasks->m_Manager.Get();
        for (TaskId child = tasks->GetFirstChildTask(m_Service->GetTaskId()); child != 0 && child != kNoTask;
             child = tasks->GetNextSiblingTask(child))
            if (auto* e = dynamic_cast<ParticleEmitterLogicEntity*>(tasks->GetTask(child)))
                return e;
        return nullptr;
    }
    // Time moves on by 20 ms before each pass, so RunFor(600) makes 30 passes, and a span that is
    // no multiple of 20 is rounded up. The clock carries on from one call to the next within a
    // test.
    void RunFor(uint32_t ms)
    {
        for (uint32_t end = m_Now + ms; m_Now < end;)
            Pass(m_Now += 20);
    }

    GasGribs m_Gribs;
    CameraMessageNoter* m_Noter = nullptr;
    ZefPtr<ParticleHandlerService> m_Service;
    ZefPtr<GraphicalSpawningService> m_Spawner;
    std::vector<ZefPtr<GasTargetEntity>> m_Targets;
    uint32_t m_Now = 0;
};

TEST_F(LogicParticleEmitterTest, AGasTouchesAGribOnceAndPoisonsItThroughMessages)
{
    ParticleEmitterContainer* gas = Gas("ZNP_Gas", 10, kGCL_Standard);
    gas->m_ParticleCollisionGribPoisonMagnitude = 3;
    // The sideways push points from the effect to the Grib, here (1, 0, 0), and this value becomes
    // its height: the blow's direction is (1, 0.5, 0), not brought back to length 1. The strength
    // travels separately in the magnitude.
    gas->m_ParticleCollisionGribImpulseYMagnitude = 0.5f;
    GasTargetEntity* near = Grib(2, {6.0f, 0.0f, 0.0f}, 100);
    GasTargetEntity* far = Grib(3, {500.0f, 0.0f, 0.0f}, 100);
    ASSERT_GT(Start("ZNP_Gas"), 0);
    ParticleEmitterLogicEntity* emitter = Emitter();
    ASSERT_NE(emitter, nullptr) << "a record that touches Gribs gets a logic emitter";
    EXPECT_TRUE(emitter->UsesLogicRandom());
    EXPECT_EQ(emitter->GetRenderKind(), 0);
    // Long enough for several particles to be born within reach, so a single blow shows that the
    // immunity belongs to the emitter and not to each particle.
    RunFor(600);
    ASSERT_EQ(near->Blows.size(), 1u) << "immune for the emitter's life after the first touch";
    const DamageImpulseMessage& blow = near->Blows[0];
    EXPECT_EQ(blow.m_Damage, 5);
    EXPECT_EQ(blow.m_Magnitude, 2.0f);
    EXPECT_NEAR(blow.m_Direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(blow.m_Direction.y, 0.5f, 1e-5f);
    EXPECT_EQ(blow.m_Flag, 0);
    EXPECT_TRUE(far->Blows.empty());
    EXPECT_EQ(m_Noter->Count("Grib.Poison"), 1u);
    EXPECT_EQ(ZNDataIntOr("Grib.Poison.Default", 0), 3);
    // Immunity is kept by Grib slot; a slot that was never touched reads 0.
    EXPECT_NE(emitter->GetImmuneUntil(2), 0u);
    EXPECT_EQ(emitter->GetImmuneUntil(3), 0u);
}

TEST_F(LogicParticleEmitterTest, AnImmuneTimeEndsAndLightNeverKills)
{
    ParticleEmitterContainer* gas = Gas("ZNP_Gas", 10, kGCL_Standard);
    // 1000 ms hold five immune times of 200 ms. The bounds of 3 and 6 blows leave room for the
    // first birth and for the 20 ms steps.
    gas->m_ParticleCollisionImmuneTime = 200;
    GasTargetEntity* grib = Grib(1, {0.0f, 0.0f, 4.0f}, 100);
    ASSERT_GT(Start("ZNP_Gas"), 0);
    RunFor(1000);
    EXPECT_GE(grib->Blows.size(), 3u) << "touched again once the immune time ran out";
    EXPECT_LE(grib->Blows.size(), 6u);

    // The first gas is still running, so this one is placed 300 units higher, where neither cloud
    // reaches the other's Gribs.
    ParticleEmitterContainer* light = Gas("ZNP_Light", 10, kGCL_Lightside);
    light->m_ParticleCollisionGribDamageMagnitude = 10;
    GasTargetEntity* weak = Grib(4, {0.0f, 300.0f, 0.0f}, 8);
    GasTargetEntity* strong = Grib(5, {15.0f, 300.0f, 0.0f}, 150);
    const XVector3 above{0.0f, 300.0f, 0.0f};
    ASSERT_GT(CreateParticleEffect(&above, "ZNP_Light", 0, 0.0f, -1), 0);
    RunFor(200);
    // A touch that does no damage still sends its blow, with damage 0 and the flag set, so blows
    // can be counted as touches here too.
    ASSERT_EQ(weak->Blows.size(), 1u);
    EXPECT_EQ(weak->Blows[0].m_Damage, 0) << "8 - 10 is below 1: no damage";
    EXPECT_EQ(weak->Blows[0].m_Flag, 1);
    ASSERT_EQ(strong->Blows.size(), 1u);
    EXPECT_EQ(strong->Blows[0].m_Damage, 0) << "above the scheme's start health: left as it is";
    // Two touches, one for each Grib in the light; the standard gas still running below adds
    // nothing to these counts.
    EXPECT_EQ(m_Noter->Count("Grib.Antidote"), 2u);
    EXPECT_EQ(m_Noter->Count("Grib.ApplyLightside"), 2u);
    // A new turn lets light touch again.
    EXPECT_TRUE(Send("GameLogic.Turn.Started"));
    // No immune time was set for the light, so without the new turn the weak Grib would have
    // stayed at one blow.
    RunFor(100);
    EXPECT_EQ(weak->Blows.size(), 2u);
}

TEST_F(LogicParticleEmitterTest, DarkParticlesRaiseTheWaterOncePerGribTouched)
{
    Gas("ZNP_Dark", 10, kGCL_Darkside);
    SetFloat("Water.Level", -1000.0f);
    Grib(0, {5.0f, 0.0f, 0.0f}, 100);
    Grib(1, {-5.0f, 0.0f, 0.0f}, 100);
    ASSERT_GT(Start("ZNP_Dark"), 0);
    RunFor(400);
    // Two Gribs touched at 5 each: -1000 + 2 x 5 = -990. The later particles of the 400 ms add
    // nothing, as both Gribs are immune by then.
    EXPECT_EQ(ZNDataFloatOr("Water.Level", 0.0f), -990.0f);
}

TEST_F(LogicParticleEmitterTest, OnlyItsOwnIdStopsItAndABadRecordLeavesAtOnce)
{
    Gas("ZNP_Gas", 10, kGCL_Standard);
    const ParticleEffectId id = Start("ZNP_Gas");
    ASSERT_GT(id, 0);
    ParticleEmitterLogicEntity* emitter = Emitter();
    ASSERT_NE(emitter, nullptr);
    RunFor(100);
    EXPECT_TRUE(SendInt("Particle.DelLogicalEmitter", 0));
    EXPECT_TRUE(SendInt("Particle.DelGraphicalEmitterImm", 0)) << "the graphic wildcard is not the logic's";
    EXPECT_EQ(emitter->GetState(), kPES_Running);
    // The plain message only stops the emitter, which stays in the task tree as stopped; the
    // immediate one below makes it go, and the next pass finds it gone.
    EXPECT_TRUE(SendInt("Particle.DelLogicalEmitter", id));
    EXPECT_EQ(emitter->GetState(), kPES_Stopped);
    EXPECT_TRUE(SendInt("Particle.DelLogicalEmitterImm", id));
    RunFor(20);
    EXPECT_EQ(Emitter(), nullptr);

    // Numbers that are no numbers: no pool, so it leaves before it could hold anything.
    ParticleEmitterContainer* bad = Gas("ZNP_Bad", 10, kGCL_Standard);
    // Starting still yields a valid id, as the check below shows; it is the emitter that finds the
    // radius unusable and leaves by the next pass.
    bad->m_ParticleCollisonRadius = std::numeric_limits<float>::quiet_NaN();
    ASSERT_GT(Start("ZNP_Bad"), 0);
    RunFor(20);
    EXPECT_EQ(Emitter(), nullptr);
    // A huge pool is capped like any other.
    ParticleEmitterContainer* huge = Gas("ZNP_Huge", 0xFFFF, kGCL_Standard);
    // The record asks for 65535 particles every millisecond, each living over a minute, so only
    // the pool's own limit can hold the number down.
    huge->m_ParticleLife = 0xFFFE;
    huge->m_EmitterSpawnFreq = 1;
    huge->m_EmitterNumSpawn = 0xFFFF;
    huge->m_ParticleCollisionShowDebug = true; // its balls are bounded by the pool, not by the record
    ASSERT_GT(Start("ZNP_Huge"), 0);
    RunFor(40);
    // Unlike the bad record, an oversized one keeps running with a smaller pool.
    ASSERT_NE(Emitter(), nullptr);
    EXPECT_LE(Emitter()->GetPoolSize(), ParticlePool::kMaxPoolParticles);
}

TEST_F(LogicParticleEmitterTest, ASpriteGasGetsItsPictureFromTheSpawningService)
{
    // The spawning service has to be running before the effect starts, because the picture is
    // looked for straight after Start, without a pass in between.
    m_Spawner = static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Spawner.Get()), kNoTask);
    ParticleEmitterContainer* gas = Gas("ZNP_Gas", 10, kGCL_Standard);
    gas->m_SpriteSet = "Particle.Puff";
    ASSERT_GT(Start("ZNP_Gas"), 0);
    ParticleEmitterLogicEntity* emitter = Emitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->GetRenderKind(), 1);
    TaskManager* tasks = m_Tasks->m_Manager.Get();
    const TaskId child = tasks->GetFirstChildTask(emitter->GetTaskId());
    // The picture is tied to its emitter in two ways, as its child task and through the logic task
    // id it keeps.
    auto* picture = dynamic_cast<ParticleEmitterGraphicEntity*>(tasks->GetTask(child));
    ASSERT_NE(picture, nullptr) << "made as the emitter's child";
    EXPECT_EQ(picture->GetLogicTask(), emitter->GetTaskId());
    EXPECT_FALSE(m_Spawner->Spawn(kNoTask));
    EXPECT_TRUE(m_Spawner->Spawn(emitter->GetTaskId())) << "a second announcement makes no second picture";
    const TaskId next = tasks->GetNextSiblingTask(child);
    EXPECT_TRUE(next == 0 || next == kNoTask);
    // Without a display there is nothing to draw with; the particles act all the same.
    RunFor(200);
    EXPECT_EQ(picture->GetSprites(), nullptr);
    EXPECT_GT(emitter->GetLiveCount(), 0u);
}

// A gas without sprites or meshes of its own is drawn with the meshes of "Particle.MeshNames": it
// announces itself and gets its picture; without the list it is not drawn and gets none.
TEST_F(LogicParticleEmitterTest, AGasWithoutPicturesOfItsOwnIsDrawnWithTheSharedMeshNames)
{
    m_Spawner = static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Spawner.Get()), kNoTask);
    TaskManager* tasks = m_Tasks->m_Manager.Get();
    Gas("ZNP_Gas", 10, kGCL_Standard);
    const ParticleEffectId undrawn = Start("ZNP_Gas");
    ASSERT_GT(undrawn, 0);
    ASSERT_NE(Emitter(), nullptr);
    EXPECT_EQ(Emitter()->GetRenderKind(), 0);
    const TaskId none = tasks->GetFirstChildTask(Emitter()->GetTaskId());
    EXPECT_TRUE(none == 0 || none == kNoTask);
    // The undrawn emitter has to be gone before the second half, or Emitter() could return it
    // instead of the new one.
    EXPECT_TRUE(SendInt("Particle.DelLogicalEmitterImm", undrawn));
    RunFor(20);
    ASSERT_EQ(Emitter(), nullptr);

    // As in Gas(), the stored copy is fetched and edited, since changes to the record that was
    // added would not reach the manager.
    XContainer* stored = nullptr;
    (void)AddRecord<ParticleMeshNamesContainer>("Particle.MeshNames");
    ASSERT_EQ(ZNGetDataContainer("Particle.MeshNames", &stored), S_OK);
    auto* list = dynamic_cast<ParticleMeshNamesContainer*>(stored);
    ASSERT_NE(list, nullptr);
    list->m_MeshNames.Edit(1)[0] = "Particle.Lump";
    Gas("ZNP_Lumps", 10, kGCL_Standard);
    ASSERT_GT(Start("ZNP_Lumps"), 0);
    ParticleEmitterLogicEntity* emitter = Emitter();
    ASSERT_NE(emitter, nullptr);
    // Render kinds as these tests see them: 0 is not drawn, 1 uses sprites, 2 uses meshes.
    EXPECT_EQ(emitter->GetRenderKind(), 2);
    const TaskId child = tasks->GetFirstChildTask(emitter->GetTaskId());
    auto* picture = dynamic_cast<ParticleEmitterGraphicEntity*>(tasks->GetTask(child));
    ASSERT_NE(picture, nullptr) << "made as the emitter's child";
    EXPECT_EQ(picture->GetLogicTask(), emitter->GetTaskId());
}

TEST_F(LogicParticleEmitterTest, ThePicturePlaysTheGasSoundFromItsFirstFrameUntilTheEmitterGoes)
{
    ParticleTestSounds sounds;
    m_Spawner = static_cast<GraphicalSpawningService*>(GraphicalSpawningService::sClass.CreateInstance());
    ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Spawner.Get()), kNoTask);
    ParticleEmitterContainer* gas = Gas("ZNP_Gas", 10, kGCL_Standard);
    gas->m_SpriteSet = "Particle.Puff";
    gas->m_EmitterSoundFX = "GasLoop"; // an effect emitter leaves this loop to the pictures
    gas->m_EmitterSoundFXVolume = 0.25f;
    // Away from the origin, so that the loop's position shows it was taken from the effect;
    // Start() always uses the origin.
    const XVector3 at{5.0f, 6.0f, 7.0f};
    const ParticleEffectId id = CreateParticleEffect(&at, "ZNP_Gas", 0, 0.0f, -1);
    ASSERT_GT(id, 0);
    ASSERT_EQ(sounds.Sounds.size(), 1u);
    // This reference points into the vector and holds only while no further sound is added, which
    // could move the elements.
    const ParticleTestSounds::Sound& loop = sounds.Sounds[0];
    EXPECT_EQ(loop.Name, "GasLoop");
    EXPECT_FLOAT_EQ(loop.Volume, 0.25f);
    EXPECT_FLOAT_EQ(loop.At.z, 7.0f);
    // The sound is made together with the picture but stays silent until the first pass.
    EXPECT_FALSE(loop.Started);
    RunFor(20);
    EXPECT_TRUE(loop.Started);
    RunFor(200);
    EXPECT_FALSE(loop.Released);
    // The emitter goes, its picture with it, and the loop stops.
    EXPECT_TRUE(SendInt("Particle.DelLogicalEmitterImm", id));
    RunFor(20);
    EXPECT_EQ(Emitter(), nullptr);
    EXPECT_TRUE(loop.Released);
}

TEST(LogicParticlePictureBinTest, CameraSpaceWaterAndTheResourcesOwnBin)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool underWater, canEnterWater;
        uint32_t bin;
    };
    const Case cases[] = {
        {"own", 0, false, false, 19},
        {"cameraSpace", kPEF_CameraSpace, true, false, 0},
        {"underWater", 0, true, false, 11},
        {"mayEnterWater", 0, false, true, 11},
        {"sceneOffsetIsNoConcernOfIt", kPEF_SceneOffset | 0x05000000u, false, false, 19},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps one case's water settings out of the next.
        ZefPtr<ParticleEmitterContainer> data(
            static_cast<ParticleEmitterContainer*>(ParticleEmitterContainer::sClass.CreateInstance()));
        data->m_ParticleIsUnderWaterEffect = c.underWater;
        data->m_ParticleCanEnterWater = c.canEnterWater;
        data->m_ParticleRenderScene = kPS_Scene2; // the effect emitters' scenes are not the pictures'
        EXPECT_EQ(ParticleEmitterGraphicEntity::SceneBinFor(19, c.flags, *data), c.bin) << c.name;
    }
}

} // namespace
