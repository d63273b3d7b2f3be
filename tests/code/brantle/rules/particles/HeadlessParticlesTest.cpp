// The particle core in a program without the graphics: the handler starts, an effect whose
// particles act on Gribs gets its logic emitter, and a drawn effect is passed over without a word.
#include "tests/code/brantle/rules/RulesFixture.h"
#include "tests/support/InfoLogCapture.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/land/CollisionManagerService.h"
#include "code/brantle/rules/particles/ParticleEmitterLogicEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/object/ZefCore.h"

namespace {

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
        m_Service.Reset();
        CollisionManagerService::Reset();
        RulesFixture::TearDown();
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

} // namespace
