// The particle core in a program without the graphics: the handler starts, an effect whose
// particles act on Gribs gets its logic emitter, and a drawn effect is passed over without a word.
// The shipped gas, fire and napalm are such effects, and the shipped gas poisons a Grib it reaches.
#include "tests/code/brantle/rules/RulesFixture.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/access/ZNDataBanks.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/shared/ActiveObjectRegistration.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/world/ParticleColliderEmitterContainer.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/land/CollisionObjectHandle.h"
#include "code/brantle/rules/particles/ParticleEmitterLogicEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/io/XFileStorage.h"
#include "engine/runtime/io/ZefStorage.h"
#include "engine/runtime/object/ZefCore.h"

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// A Grib as a cloud sees it: a task that owns a Grib sphere and keeps the blows it is dealt.
class CloudTargetEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(CloudTargetEntity, LogicEntity, "{c4a81e37-5b2f-4d96-9e0a-71f3d8b2c5a4}")
public:
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (const auto* blow = dynamic_cast<const DamageImpulseMessage*>(message))
            Blows.push_back(blow->m_Damage);
        return LogicEntity::HandleMessage(message);
    }
    int32_t Update(uint32_t) override { return 20; }
    std::vector<int32_t> Blows;
    CollisionObjectHandle Sphere;
};
ZEF_IMPLEMENT_CLASS(CloudTargetEntity, LogicEntity)

class TaskSlotGribs : public ZNGribManagerView
{
public:
    int32_t GetActiveGribSlot() override { return -1; }
    int32_t GetGribSlotOfTask(TaskId task) override
    {
        const auto found = Slots.find(task);
        return found != Slots.end() ? found->second : -1;
    }
    std::map<TaskId, int32_t> Slots;
};

class HeadlessParticlesTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        for (const char* name : {"Wind.Direction", "Wind.Speed", "Water.Level"})
            AddFloat(name, 0.0f);
        AddInt("Wind.Mode", 0);
        m_Service = static_cast<ParticleHandlerService*>(ParticleHandlerService::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Service.Get()), kNoTask);
    }
    void TearDown() override
    {
        m_Kernel.m_Manager->RemoveAllTasks();
        m_Targets.clear();
        m_Service.Reset();
        CollisionManagerService::Reset();
        RulesFixture::TearDown();
        if (m_Files) {
            ZefPublishDefaultStorage(nullptr);
            m_Files.Reset();
            EXPECT_EQ(ZefStorageCleanup(), S_OK);
        }
    }
    // The shipped bank of that section, read from the source tree.
    void LoadShipped(const char* file, uint32_t bank)
    {
        if (!m_Files) {
            EXPECT_EQ(ZefStorageCleanup(), S_OK);
            m_Files = XFileStorage::CreateForGivenPaths();
            ZefPublishDefaultStorage(m_Files.Get());
        }
        const std::string path = std::string(ZEF_SOURCE_DIR "/Data/Tweak/") + file;
        ASSERT_EQ(m_Manager->LoadBank(path.c_str(), bank, kADR_XmlFormat), S_OK) << path;
    }
    // A Grib of the slot standing at the point, a sphere of radius 8 its task owns.
    CloudTargetEntity* Grib(int32_t slot, const XVector3& at)
    {
        ZefPtr<CloudTargetEntity> target(static_cast<CloudTargetEntity*>(CloudTargetEntity::sClass.CreateInstance()));
        const TaskId task = m_Kernel.m_Manager->AddTask(target.Get());
        EXPECT_NE(task, kNoTask);
        target->Sphere.CreateAt(at, 8.0f, kCollisionGrib, 0);
        target->Sphere.SetOwner(task);
        m_Gribs.Slots[task] = slot;
        if (GribDataContainer* data = ZNGetGribData(slot)) {
            data->m_Position = at;
            data->m_Energy = 100;
        }
        m_Targets.push_back(target);
        return target.Get();
    }
    void Hear(const char* name)
    {
        int16_t id = -1;
        ASSERT_EQ(m_Registry->FindMessage(name, &id), S_OK) << name;
        m_Listener->m_Interests.emplace_back();
        const uint16_t interest = uint16_t(id);
        ASSERT_EQ(m_Registry->RegisterInterest(m_Listener.Get(), &interest, &m_Listener->m_Interests.back()), S_OK);
    }
    ParticleEmitterContainer* Emitter(const char* name, uint16_t collisionFrequency)
    {
        ParticleEmitterContainer* e = AddStoredRecord<ParticleEmitterContainer>(name);
        e->m_EmitterSpawnFreq = 100;
        e->m_EmitterNumSpawn = 1;
        e->m_ParticleLife = 1000;
        e->m_EmitterMaxParticles = 4;
        e->m_EmitterLifeTime = 0xFFFF;
        e->m_ParticleCollisionFreq = collisionFrequency;
        e->m_ParticleCollisonRadius = 10.0f;
        return e;
    }
    std::vector<BaseTask*> Children() const
    {
        std::vector<BaseTask*> found;
        TaskManager* tasks = m_Kernel.m_Manager.Get();
        for (TaskId child = tasks->GetFirstChildTask(m_Service->GetTaskId()); child != 0 && child != kNoTask;
             child = tasks->GetNextSiblingTask(child))
            found.push_back(tasks->GetTask(child));
        return found;
    }

    ZefPtr<ParticleHandlerService> m_Service;
    ZefPtr<XFileStorage> m_Files;
    TaskSlotGribs m_Gribs;
    std::vector<ZefPtr<CloudTargetEntity>> m_Targets;
};

TEST_F(HeadlessParticlesTest, OnlyTheEmitterThatActsOnGribsIsMadeWithoutTheGraphics)
{
    // This program holds the core's classes and none of the drawing emitters'.
    const ZefPtr<ZefObjectBase> made(ZefCreateInstance(*ParticleEmitterLogicEntity::sClass.GetGuid()));
    EXPECT_NE(made.Get(), nullptr);
    Emitter("ZNP_TestGas", 1);
    Emitter("ZNP_TestPuff", 0);
    EXPECT_TRUE(ParticleEffectHasCollider("ZNP_TestGas"));
    EXPECT_FALSE(ParticleEffectHasCollider("ZNP_TestPuff"));
    const XVector3 at{0.0f, 0.0f, 0.0f};
    {
        InfoLogCapture log(kZefLogWarning);
        EXPECT_NE(CreateParticleEffect(&at, "ZNP_TestPuff", 0, 0.0f, -1), 0);
        EXPECT_TRUE(Children().empty()) << "a drawn effect has no emitter here";
        EXPECT_EQ(log.Text().find("no emitter class"), std::string::npos);
    }
    const ParticleEffectId gas = CreateParticleEffect(&at, "ZNP_TestGas", 0, 0.0f, -1);
    EXPECT_NE(gas, 0);
    const std::vector<BaseTask*> children = Children();
    ASSERT_EQ(children.size(), 1u);
    auto* emitter = dynamic_cast<ParticleEmitterLogicEntity*>(children[0]);
    ASSERT_NE(emitter, nullptr);
    // It ticks with the match and goes when the logic's own message names its effect.
    RunUntil(m_Time + 400);
    EXPECT_EQ(Children().size(), 1u);
    MessageNameHandle stop("Particle.DelLogicalEmitterImm");
    ASSERT_TRUE(ZNBroadcastMessage<IntMessage>(stop, gas));
    RunUntil(m_Time + 40);
    EXPECT_TRUE(Children().empty());
}

TEST_F(HeadlessParticlesTest, ACollidersParticlesTouchGribsByTheColliderFormOfItsFields)
{
    // The plain emitter's touch fields say nothing touches; the collider's own form says every
    // particle does, in a sphere of 10, for 7 damage and no poison.
    auto* cloud = AddStoredRecord<ParticleColliderEmitterContainer>("ZNP_TestCollider");
    cloud->m_EmitterSpawnFreq = 100;
    cloud->m_EmitterNumSpawn = 1;
    cloud->m_ParticleLife = 1000;
    cloud->m_EmitterMaxParticles = 4;
    cloud->m_EmitterLifeTime = 500;
    cloud->m_ParticleCollideFreq = 1;
    cloud->m_ParticleCollisonRadius = 10.0f; // the collider's sphere, not the emitter's
    cloud->m_ParticleCollideImmuneTime = 60000;
    cloud->m_ParticleCollideGribDamageMagnitude = 7;
    cloud->m_ParticleCollideGribType = kGCL_Standard;
    EXPECT_EQ(static_cast<ParticleEmitterContainer*>(cloud)->m_ParticleCollisionFreq, 0);
    EXPECT_TRUE(ParticleEffectHasCollider("ZNP_TestCollider"));
    SetFloat("Water.Level", -100.0f);
    ZNSetGribManagerView(&m_Gribs);
    CloudTargetEntity* near = Grib(1, {4.0f, 0.0f, 0.0f});
    const XVector3 at{0.0f, 0.0f, 0.0f};
    ASSERT_NE(CreateParticleEffect(&at, "ZNP_TestCollider", 0, 0.0f, -1), 0);
    ASSERT_FALSE(Children().empty()) << "a collider is a logic emitter";
    RunUntil(m_Time + 3000);
    ASSERT_EQ(near->Blows.size(), 1u) << "once, then immune";
    EXPECT_EQ(near->Blows[0], 7);
}

TEST_F(HeadlessParticlesTest, TheShippedGasFireAndNapalmActOnGribs)
{
    LoadShipped("PartTwk.xml", kDB_PartTwk);
    LoadShipped("WeapTwk.xml", kDB_WeapTwk);
    // The gas of a poisoned weapon or a gas canister, the fire a mine can burst into, the fire
    // a burnt-out oil drum leaves.
    for (const char* effect : {"ZNP_Explosion_Gas", "ZNP_Napalm", "ZNP_OildrumFireExp"})
        EXPECT_TRUE(ParticleEffectHasCollider(effect)) << effect;
    // Smoke and a plain blast only show.
    for (const char* effect : {"ZNP_Explosion_Small", "ZNP_ExplosionX_Med", "ZNP_ExplosionG_Tail"})
        EXPECT_FALSE(ParticleEffectHasCollider(effect)) << effect;
    // The gas canister bursts into the gas.
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("kWeaponGasCanister", &record), S_OK);
    const auto* canister = dynamic_cast<const PayloadWeaponPropertiesContainer*>(record);
    ASSERT_NE(canister, nullptr);
    EXPECT_NE(std::string(canister->m_DetonationFx.c_str()).find("ZNP_Explosion_Gas"), std::string::npos);
}

TEST_F(HeadlessParticlesTest, TheShippedGasPoisonsAGribInReachAndOnlyOnce)
{
    LoadShipped("PartTwk.xml", kDB_PartTwk);
    AddInt("Grib.Poison.Default", 0);
    SetFloat("Water.Level", -100.0f); // the gas would drown in a sea at its feet
    Hear("Grib.Poison");
    ZNSetGribManagerView(&m_Gribs);
    CloudTargetEntity* near = Grib(2, {8.0f, 4.0f, 0.0f});
    CloudTargetEntity* far = Grib(5, {300.0f, 0.0f, 0.0f});
    const XVector3 at{0.0f, 0.0f, 0.0f};
    ASSERT_NE(CreateParticleEffect(&at, "ZNP_Explosion_Gas", 0, 0.0f, -1), 0);
    ASSERT_FALSE(Children().empty()) << "the gas cloud is a logic emitter";
    EXPECT_EQ(ZNGetActiveObjectCount(), 1u) << "the cloud holds the turn while it lingers";
    RunUntil(m_Time + 6000);
    EXPECT_TRUE(Children().empty()) << "the cloud has gone";
    EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
    EXPECT_EQ(Count("Grib.Poison"), 1);
    EXPECT_EQ(Int("Grib.Poison.Default"), 5);
    ASSERT_EQ(near->Blows.size(), 1u);
    EXPECT_EQ(near->Blows[0], 0) << "gas poisons, it does not wound";
    EXPECT_TRUE(far->Blows.empty());
}

// A changed bank may give the gas hostile numbers: a sphere of no size or a negative one, one
// that shrinks without end, a test on one slot in 65535, no time of immunity, the most poison, a
// pool as large as the field allows, no spawn interval, no particle life. The cloud still ends
// by itself, gives its poison at most once to a Grib, and never wounds.
TEST_F(HeadlessParticlesTest, TheGasWithHostileBankValuesStillEndsAndPoisonsAtMostOnce)
{
    LoadShipped("PartTwk.xml", kDB_PartTwk);
    AddInt("Grib.Poison.Default", 0);
    SetFloat("Water.Level", -100.0f);
    Hear("Grib.Poison");
    ZNSetGribManagerView(&m_Gribs);
    XContainer* record = nullptr;
    ASSERT_EQ(ZNGetDataContainer("ZNP_PoisonGasCloud", &record), S_OK);
    auto* gas = dynamic_cast<ParticleEmitterContainer*>(record);
    ASSERT_NE(gas, nullptr);
    ZefPtr<XContainer> shipped(static_cast<XContainer*>(gas->GetClass()->CreateInstance()));
    ASSERT_TRUE(shipped);
    ASSERT_EQ(XContainer::CopyFields(shipped.Get(), gas), S_OK);
    CloudTargetEntity* near = Grib(2, {8.0f, 4.0f, 0.0f});
    // Beyond the cloud's spread and the shipped sphere; a sphere of -50 reached it before.
    CloudTargetEntity* far = Grib(5, {40.0f, 0.0f, 0.0f});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* Name;
        void (*Change)(ParticleEmitterContainer&, float);
        int Poisons; // -1: at most one (the Grib out of the cloud's reach only a growing sphere meets)
    };
    const Case cases[] = {
        {"no radius", [](ParticleEmitterContainer& e, float) { e.m_ParticleCollisonRadius = 0.0f; }, -1},
        {"negative radius", [](ParticleEmitterContainer& e, float) { e.m_ParticleCollisonRadius = -50.0f; }, -1},
        {"radius not a number", [](ParticleEmitterContainer& e, float n) { e.m_ParticleCollisonRadius = n; }, -1},
        {"endless shrinking", [](ParticleEmitterContainer& e, float) { e.m_ParticleCollisonRadiusVelocity = -1.0e30f; },
         -1},
        {"endless growth", [](ParticleEmitterContainer& e, float) { e.m_ParticleCollisonRadiusVelocity = 1.0e30f; }, 2},
        {"one slot in 65535", [](ParticleEmitterContainer& e, float) { e.m_ParticleCollisionFreq = 65535; }, -1},
        {"largest pool, debug balls",
         [](ParticleEmitterContainer& e, float) {
             e.m_EmitterMaxParticles = 65535;
             e.m_ParticleCollisionFreq = 65535;
             e.m_ParticleCollisionShowDebug = true;
         },
         -1},
        {"no spawn interval", [](ParticleEmitterContainer& e, float) { e.m_EmitterSpawnFreq = 0; }, -1},
        {"no particle life", [](ParticleEmitterContainer& e, float) { e.m_ParticleLife = 0; }, -1},
        {"most poison, no immunity",
         [](ParticleEmitterContainer& e, float) {
             e.m_ParticleCollisionGribPoisonMagnitude = 255;
             e.m_ParticleCollisionImmuneTime = 0;
         },
         1}, // last: its poison is the last given
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(XContainer::CopyFields(gas, shipped.Get()), S_OK);
        // The cloud only rises: sideways it reaches its spread and its sphere, never the far Grib.
        gas->m_ParticleVelocityRandomise = XVector3{0.0f, 0.3f, 0.0f};
        c.Change(*gas, nan);
        near->Blows.clear();
        far->Blows.clear();
        const int poisoned = Count("Grib.Poison");
        const XVector3 at{0.0f, 0.0f, 0.0f};
        ASSERT_NE(CreateParticleEffect(&at, "ZNP_Explosion_Gas", 0, 0.0f, -1), 0);
        RunUntil(m_Time + 6000);
        EXPECT_TRUE(Children().empty()) << "the cloud has gone";
        EXPECT_EQ(ZNGetActiveObjectCount(), 0u);
        if (c.Poisons < 0)
            EXPECT_LE(Count("Grib.Poison") - poisoned, 1);
        else
            EXPECT_EQ(Count("Grib.Poison") - poisoned, c.Poisons);
        EXPECT_LE(near->Blows.size(), 1u);
        EXPECT_EQ(far->Blows.size(), std::string(c.Name) == "endless growth" ? 1u : 0u);
        for (int32_t damage : near->Blows)
            EXPECT_EQ(damage, 0);
    }
    EXPECT_EQ(Int("Grib.Poison.Default"), 255) << "the last poison given was the most";
}

} // namespace
