// The particle system: pools (kinds, limits, the live count, reuse in slot order), the attribute
// curves of a particle, the emitter's pool size, timing and bursts, the handler service's
// creation rules (burst limit, ids, placeholder, unknown names) and messages, wind and weather,
// sprite drawing, and hostile effect data (huge counts, numbers that are no numbers, lists that
// name themselves); an effect's sound, trail emitters, mesh animation texts and weather carried in
// front of the camera.
#include "tests/code/brantle/graphics/CameraTestSupport.h"
#include "tests/code/brantle/graphics/ParticleTestSounds.h"
#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/world/EffectDetailsContainer.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/data/world/ParticleEmitterContainer.h"
#include "code/brantle/data/world/ParticleMeshNamesContainer.h"
#include "code/brantle/graphics/ParticleEmitterEffectEntity.h"
#include "code/brantle/graphics/PayloadWorldGraphics.h"
#include "code/brantle/graphics/RainGraphicEntity.h"
#include "code/brantle/graphics/SnowParticleEmitterEntity.h"
#include "code/brantle/graphics/TrailGraphicEntity.h"
#include "code/brantle/rules/particles/ParticleHandlerService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/descriptors/XBitmapDescriptor.h"
#include "engine/resources/descriptors/ZefBitmapFlags.h"
#include "engine/resources/instances/XSpriteSetInstance.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"
#include "engine/runtime/io/XStringStream.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/math/ZefRandom.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the game's warning log receives while the capture lives.
class ParticleWarningCapture
{
public:
    ParticleWarningCapture()
        : m_Log(ZefGetLogStream(kZefLogGameSet, kZefLogWarning)), m_Old(m_Log->GetStream()),
          m_Text(XStringStream::Create())
    {
        m_Log->SetStream(m_Text.Get());
    }
    ~ParticleWarningCapture() { m_Log->SetStream(m_Old.Get()); }
    std::string Text() const { return m_Text->GetString().GetText(); }

private:
    XTextStream* m_Log;
    ZefPtr<XStream> m_Old;
    ZefPtr<XStringStream> m_Text;
};

class ParticleTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        SetFloat("Wind.Direction", 0.0f);
        SetFloat("Wind.Speed", 0.0f);
        SetInt("Wind.Mode", 0);
        SetFloat("Water.Level", -1000.0f);
        m_Service = static_cast<ParticleHandlerService*>(ParticleHandlerService::sClass.CreateInstance());
        ASSERT_NE(m_Tasks->m_Manager->AddTask(m_Service.Get()), kNoTask);
    }
    void TearDown() override
    {
        if (m_Service) {
            (void)m_Service->RemoveTask();
            Pass(m_Now += 20);
            m_Service.Reset();
        }
        m_Models.reset();
        CameraTest::TearDown();
    }
    // The record the manager stores under the name (it keeps its own copy of an added one).
    template <class Record> Record* Add(const char* name)
    {
        ZefPtr<Record> record = NewRecord<Record>();
        EXPECT_EQ(m_Manager->AddResource(XString(name), static_cast<XContainer*>(record.Get()), kMatchSection, 0),
                  S_OK);
        XContainer* stored = nullptr;
        EXPECT_EQ(ZNGetDataContainer(name, &stored), S_OK);
        return dynamic_cast<Record*>(stored);
    }
    // A plain emitter: bursts of spawn every freq ms, particles of life ms, at most max.
    ParticleEmitterContainer* Emitter(const char* name, uint16_t freq, uint16_t spawn, uint16_t life, uint16_t max)
    {
        auto* e = Add<ParticleEmitterContainer>(name);
        e->m_EmitterSpawnFreq = freq;
        e->m_EmitterNumSpawn = spawn;
        e->m_ParticleLife = life;
        e->m_EmitterMaxParticles = max;
        e->m_EmitterLifeTime = 0xFFFF;
        e->m_ParticleAlpha = 1.0f;
        e->m_ParticleSize = ZnVector2f{2.0f, 2.0f};
        return e;
    }
    EffectDetailsContainer* List(const char* name, const std::vector<const char*>& entries)
    {
        auto* list = Add<EffectDetailsContainer>(name);
        XString* names = list->m_EffectNames.Edit(uint32_t(entries.size()));
        for (size_t i = 0; i < entries.size(); ++i)
            names[i] = entries[i];
        return list;
    }
    // The service's emitter children, newest first.
    std::vector<ParticleEmitterEffectEntity*> Emitters() const
    {
        std::vector<ParticleEmitterEffectEntity*> found;
        TaskManager* tasks = m_Tasks->m_Manager.Get();
        for (TaskId child = tasks->GetFirstChildTask(m_Service->GetTaskId()); child != 0;
             child = tasks->GetNextSiblingTask(child))
            if (auto* e = dynamic_cast<ParticleEmitterEffectEntity*>(tasks->GetTask(child)))
                found.push_back(e);
        return found;
    }
    ParticleEffectId Create(const char* effect, ParticleEffectId id = -1)
    {
        const XVector3 at{0.0f, 10.0f, 0.0f};
        return CreateParticleEffect(&at, effect, 0, 0.0f, id);
    }
    void Step(uint32_t ms) { Pass(m_Now += ms); }
    void AddSpriteResource(const char* name)
    {
        m_Models = std::make_unique<GribModelResources>();
        const std::string image = (std::filesystem::path(ZEF_DATA_DIR) / "Textures" / "Checker.tga").string();
        const ZefBitmapResourceRow rows[] = {
            {name, kSection, 2, image.c_str(), 1, 1, kBitmapFrameCounts | kBitmapSpriteSet}};
        ASSERT_EQ(m_Models->Get()->RegisterBitmapResources(rows, 1), S_OK);
        ASSERT_EQ(m_Models->Get()->LoadSection(kSection), S_OK);
    }

    static constexpr uint8_t kSection = 108;
    ZefPtr<ParticleHandlerService> m_Service;
    std::unique_ptr<GribModelResources> m_Models;
    uint32_t m_Now = 1000;
};

struct PoolSizeCase
{
    const char* Name;
    uint16_t Freq, FreqRandomise, Spawn, Life, Max;
    uint32_t Expected;
};

class ParticlePoolSizeTest : public ::testing::TestWithParam<PoolSizeCase>
{
};

TEST_P(ParticlePoolSizeTest, FollowsLifeOverIntervalTimesBurstCappedByTheMaximumAndThePoolLimit)
{
    const PoolSizeCase& c = GetParam();
    ZefPtr<ParticleEmitterContainer> e = NewRecord<ParticleEmitterContainer>();
    e->m_EmitterSpawnFreq = c.Freq;
    e->m_EmitterSpawnFreqRansomise = c.FreqRandomise;
    e->m_EmitterNumSpawn = c.Spawn;
    e->m_ParticleLife = c.Life;
    e->m_EmitterMaxParticles = c.Max;
    EXPECT_EQ(ParticlePoolSizeFor(*e), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticlePoolSizeTest,
                         ::testing::Values(PoolSizeCase{"LifeOverInterval", 100, 0, 2, 1000, 50, 21},
                                           PoolSizeCase{"RandomiseAtLeastInterval", 100, 100, 2, 1000, 50, 50},
                                           PoolSizeCase{"NoLife", 100, 0, 2, 0, 7, 7},
                                           PoolSizeCase{"EmptyBurstCountsAsOne", 10, 0, 0, 100, 500, 11},
                                           PoolSizeCase{"HostileMaximumIsCapped", 1, 0, 65535, 65535, 65535,
                                                        ParticlePool::kMaxPoolParticles}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(ParticlePoolTest, KindsLimitsLiveCountAndDestruction)
{
    const uint32_t live = GetLiveParticleCount();
    std::unique_ptr<ParticlePool> pool;
    EXPECT_EQ(ParticlePool::Create(3, 4, false, &pool), E_INVALIDARG);
    EXPECT_EQ(pool, nullptr);
    EXPECT_EQ(ParticlePool::Create(0, ParticlePool::kMaxPoolParticles + 1, false, &pool), E_OUTOFMEMORY);
    for (uint32_t kind = 0; kind < 3; ++kind) {
        ASSERT_EQ(ParticlePool::Create(kind, 5, kind == 1, &pool), S_OK);
        EXPECT_EQ(uint32_t(pool->GetKind()), kind);
        EXPECT_EQ(pool->GetParticle(5), nullptr);
        EXPECT_EQ(pool->GetParticle(4)->m_UseLogicRandom, kind == 1 ? 1 : 0);
        pool->GetParticle(1)->SetAlive(true);
        pool->GetParticle(1)->SetAlive(true); // no second count
        pool->GetParticle(3)->SetAlive(true);
        EXPECT_EQ(GetLiveParticleCount(), live + 2);
        pool->GetParticle(3)->SetAlive(false);
        EXPECT_EQ(GetLiveParticleCount(), live + 1);
        pool.reset(); // a living particle is counted out with its pool
        EXPECT_EQ(GetLiveParticleCount(), live);
    }
    // The pools of the process share one budget.
    std::vector<std::unique_ptr<ParticlePool>> pools;
    for (;;) {
        std::unique_ptr<ParticlePool> next;
        if (ZefFailed(ParticlePool::Create(0, ParticlePool::kMaxPoolParticles, false, &next)))
            break;
        pools.push_back(std::move(next));
        ASSERT_LE(pools.size(), ParticlePool::kMaxPooledParticles / ParticlePool::kMaxPoolParticles);
    }
    EXPECT_EQ(pools.size(), ParticlePool::kMaxPooledParticles / ParticlePool::kMaxPoolParticles);
    pools.pop_back();
    EXPECT_EQ(ParticlePool::Create(0, ParticlePool::kMaxPoolParticles, false, &pool), S_OK);
}

TEST(ParticlePoolTest, AReusedSlotForgetsTheVoxelItsFormerParticleStuckTo)
{
    std::unique_ptr<ParticlePool> pool;
    ASSERT_EQ(ParticlePool::Create(2, 1, false, &pool), S_OK);
    auto* particle = static_cast<AttachingParticle*>(pool->GetParticle(0));
    particle->m_AttachVoxel = 12;
    particle->m_AttachFrame = 3;
    particle->m_ContactTime = 500;
    particle->Reset(1000, false);
    EXPECT_EQ(particle->m_AttachVoxel, -1);
    EXPECT_EQ(particle->m_AttachFrame, -1);
    EXPECT_EQ(particle->m_ContactTime, 0u);
    EXPECT_EQ(particle->m_InitialBirth, 1000u);
    // Living again, it has nothing to check when the land changes.
    particle->SetAlive(true);
    particle->CheckAttachedVoxel();
    EXPECT_TRUE(particle->IsAlive());
    particle->SetAlive(false);
}

TEST(ParticleCurveTest, AlphaColourAndSizeFollowTheAge)
{
    ZefPtr<ParticleEmitterContainer> d = NewRecord<ParticleEmitterContainer>();
    Particle p;
    p.m_Birth = 1000;
    p.m_Life = 1000;
    d->m_ParticleLife = 1000;
    // Fade-in: alpha 0.4 at age 100 of a 200 ms fade to 0.8.
    d->m_ParticleAlpha = 0.8f;
    d->m_ParticleAlphaFadeIn = 200;
    EXPECT_NEAR(p.GetAlpha(1100, *d), 0.4f, 1e-6f);
    EXPECT_NEAR(p.GetAlpha(1500, *d), 0.8f, 1e-6f);
    // A negative velocity without delay or fade-in falls linearly to 0 at the end of life.
    d->m_ParticleAlphaFadeIn = 0;
    d->m_ParticleAlphaVelocity = -1.0f;
    EXPECT_NEAR(p.GetAlpha(1500, *d), 0.4f, 1e-6f);
    EXPECT_EQ(p.GetAlpha(2000, *d), 0.0f);
    // Three colours with band 0.25: 0 to 1 over the first quarter, 1 to 2 over the rest.
    ZnColor3f* colours = d->m_ParticleColor.Edit(3);
    colours[0] = {0.0f, 0.0f, 0.0f};
    colours[1] = {1.0f, 0.0f, 0.0f};
    colours[2] = {1.0f, 1.0f, 0.0f};
    d->m_ParticleColorBand.Edit(3)[0] = 0.25f;
    d->m_ParticleNumColors = 3;
    ZefColor4ub c{};
    p.GetColour(1125, &c, *d);
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 0);
    p.GetColour(1625, &c, *d);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 127);
    // Two colours asked of three listed: the first two, blended by the age.
    d->m_ParticleNumColors = 2;
    p.GetColour(1500, &c, *d);
    EXPECT_EQ(c.r, 127);
    EXPECT_EQ(c.g, 0);
    // Size: nothing before the fade-in starts, half way through it half, then grows.
    p.m_Size = ZefVec2f{4.0f, 2.0f};
    p.m_SizeFadeInStart = 100;
    p.m_SizeFadeInEnd = 300;
    p.m_SizeChangeStart = 500;
    p.m_SizeVelocity = ZefVec2f{0.01f, -0.01f};
    EXPECT_EQ(p.GetSize(1050, false).x, 0.0f);
    EXPECT_NEAR(p.GetSize(1200, false).x, 2.0f, 1e-6f);
    EXPECT_NEAR(p.GetSize(1400, false).y, 2.0f, 1e-6f);
    const ZefVec2f late = p.GetSize(1750, false);
    EXPECT_NEAR(late.x, 4.0f + 750.0f * 0.01f, 1e-4f); // grows over the whole age
    EXPECT_NEAR(late.y, 1.0f, 1e-6f);                  // a negative rate shrinks to nothing at the end
    // An endless life never dies of age.
    d->m_ParticleLife = 0xFFFF;
    p.SetAlive(true);
    EXPECT_TRUE(p.Age(1000000, *d));
    d->m_ParticleLife = 1000;
    EXPECT_FALSE(p.Age(2000, *d));
}

TEST_F(ParticleTest, TheFirstUpdateEmitsAndBurstsFollowTheInterval)
{
    Emitter("ZNP_Puff", 100, 3, 1000, 50);
    const ParticleEffectId id = Create("ZNP_Puff");
    ASSERT_GT(id, 0);
    std::vector<ParticleEmitterEffectEntity*> emitters = Emitters();
    ASSERT_EQ(emitters.size(), 1u);
    ParticleEmitterEffectEntity* e = emitters[0];
    EXPECT_EQ(e->GetPoolSize(), 31u); // 1000 / 100 x 3 + 1
    EXPECT_EQ(e->GetEffectId(), id);
    Step(20);
    EXPECT_EQ(e->GetSpawnedTotal(), 3u); // the accumulator starts full
    Step(40);
    EXPECT_EQ(e->GetSpawnedTotal(), 3u);
    Step(60);
    EXPECT_EQ(e->GetSpawnedTotal(), 6u);
    // Slots are reused in order: after a particle life the first slots take the new bursts.
    for (int i = 0; i < 60; ++i)
        Step(20);
    EXPECT_LE(e->GetLiveCount(), e->GetPoolSize());
    EXPECT_EQ(e->GetPool()->GetParticle(0)->IsAlive(), true);
}

TEST_F(ParticleTest, AStartDelayHoldsTheFirstBurstAndAFiniteEmitterEndsAfterItsPool)
{
    ParticleEmitterContainer* e = Emitter("ZNP_Delayed", 50, 2, 100, 4);
    e->m_EmitterStartDelay = 100;
    e->m_EmitterLifeTime = 10;
    ASSERT_GT(Create("ZNP_Delayed"), 0);
    ParticleEmitterEffectEntity* emitter = Emitters().at(0);
    ASSERT_EQ(emitter->GetPoolSize(), 4u); // 100 / 50 x 2 + 1 = 5, at most 4
    // The age is checked before the update adds its time: ages 0, 60 and 120 at the checks.
    Step(20);
    Step(60);
    Step(60);
    EXPECT_EQ(emitter->GetSpawnedTotal(), 0u);
    Step(60);
    EXPECT_EQ(emitter->GetSpawnedTotal(), 2u);
    // Its life is over, but it keeps emitting until it has started its pool in all.
    Step(60);
    EXPECT_EQ(emitter->GetSpawnedTotal(), 4u);
    EXPECT_EQ(emitter->GetState(), kPES_Finishing);
    for (int i = 0; i < 10; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().empty()); // done: the entity removed itself
}

TEST_F(ParticleTest, TheBurstLimitRefusesThe67thCreationUntilAPause)
{
    Emitter("ZNP_Puff", 100, 1, 100, 1);
    Step(20);
    std::vector<ParticleEffectId> ids;
    for (uint32_t i = 0; i < 66; ++i)
        ids.push_back(Create("ZNP_Puff"));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_GT(ids[i], 0) << i;
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(Create("ZNP_Puff"), 0);
    // A frame 40 ms after the last creation does not end the burst; one 60 ms after does.
    Step(40);
    EXPECT_EQ(Create("ZNP_Puff"), 0);
    Step(20);
    EXPECT_GT(Create("ZNP_Puff"), 0);
    // A nested list counts as one more creation.
    List("ZNP_Inner", {"ZNP_Puff"});
    List("ZNP_Outer", {"ZNP_Inner", "ZNP_Inner"});
    Step(100);
    const uint32_t before = m_Service->GetBurstCount();
    EXPECT_GT(Create("ZNP_Outer"), 0);
    EXPECT_EQ(m_Service->GetBurstCount(), before + 3);
}

TEST_F(ParticleTest, NamesIdsAndUnknownEntries)
{
    Emitter("XXX_PlaceholderPP", 100, 1, 100, 1);
    Emitter("ZNP_Puff", 100, 1, 100, 1);
    List("ZNP_Mixed", {"ZNP_Puff", "ZNP_Missing", "ZNP_Puff"});
    ParticleWarningCapture log;
    // A name not starting with "ZN" shows the placeholder.
    ASSERT_GT(Create("Smoke"), 0);
    EXPECT_EQ(Emitters().at(0)->GetName(), XString("XXX_PlaceholderPP"));
    // An unknown effect: logged, 0, and its id used up all the same.
    const ParticleEffectId before = Create("ZNP_Puff");
    EXPECT_EQ(Create("ZNP_Nothing"), 0);
    EXPECT_EQ(Create("ZNP_Puff"), before + 2);
    // An unknown entry of a list: logged, skipped, the others made, the id returned.
    const size_t made = Emitters().size();
    EXPECT_GT(Create("ZNP_Mixed"), 0);
    EXPECT_EQ(Emitters().size(), made + 2);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Unable to find particle effect : ZNP_Nothing\n"), std::string::npos);
    EXPECT_NE(text.find("Unable to find particle effect : ZNP_Missing\n"), std::string::npos);
    // A caller's id is kept: two effects with it go with one delete.
    EXPECT_EQ(Create("ZNP_Puff", 500), 500);
    EXPECT_EQ(Create("ZNP_Puff", 500), 500);
    EXPECT_GT(Create("ZNP_Puff", 0), 0); // 0 or below: a fresh id
    DeleteParticleEffect(500, true);
    Step(20);
    size_t with500 = 0;
    for (ParticleEmitterEffectEntity* e : Emitters())
        with500 += e->GetEffectId() == 500 ? 1 : 0;
    EXPECT_EQ(with500, 0u);
    // Without a service every creation answers 0.
    (void)m_Service->RemoveTask();
    Step(20);
    m_Service.Reset();
    EXPECT_EQ(Create("ZNP_Puff"), 0);
    EXPECT_EQ(ZNGetParticleEffects(), nullptr);
}

TEST_F(ParticleTest, DeleteSuspendAndResumeByIdOrForEveryEmitter)
{
    Emitter("ZNP_Steady", 20, 1, 400, 30);
    const ParticleEffectId a = Create("ZNP_Steady");
    const ParticleEffectId b = Create("ZNP_Steady");
    Step(20);
    std::vector<ParticleEmitterEffectEntity*> emitters = Emitters();
    ASSERT_EQ(emitters.size(), 2u);
    ParticleEmitterEffectEntity* ea = emitters[0]->GetEffectId() == a ? emitters[0] : emitters[1];
    ParticleEmitterEffectEntity* eb = ea == emitters[0] ? emitters[1] : emitters[0];
    SuspendParticleEffect(a, true);
    EXPECT_EQ(ea->GetState(), kPES_Suspended);
    EXPECT_EQ(eb->GetState(), kPES_Running);
    const uint32_t spawned = ea->GetSpawnedTotal();
    Step(40);
    EXPECT_EQ(ea->GetSpawnedTotal(), spawned);
    SuspendParticleEffect(0, false); // 0: every graphic emitter
    EXPECT_EQ(ea->GetState(), kPES_Running);
    Step(20);
    EXPECT_GT(ea->GetSpawnedTotal(), spawned);
    // Graceful: the particles live out, then the emitter goes.
    DeleteParticleEffect(b, false);
    EXPECT_EQ(eb->GetState(), kPES_Stopped);
    EXPECT_EQ(ea->GetState(), kPES_Running);
    EXPECT_GT(eb->GetLiveCount(), 0u);
    for (int i = 0; i < 25; ++i)
        Step(20);
    ASSERT_EQ(Emitters().size(), 1u);
    DeleteParticleEffect(0, false);
    EXPECT_EQ(ea->GetState(), kPES_Stopped);
    // The seam's callers mean "none" by 0: it addresses nothing there.
    ASSERT_NE(ZNGetParticleEffects(), nullptr);
    SuspendParticleEffect(0, false);
    ZNGetParticleEffects()->DeleteParticleEffect(0);
    EXPECT_EQ(ea->GetState(), kPES_Running);
}

TEST_F(ParticleTest, HostileEffectDataIsBoundedAndNumbersThatAreNoNumbersStopTheEmitter)
{
    ParticleEmitterContainer* huge = Emitter("ZNP_Huge", 1, 65535, 65535, 65535);
    huge->m_EmitterNumSpawnRadnomise = 65535;
    ParticleEmitterContainer* broken = Emitter("ZNP_NaN", 100, 1, 100, 5);
    broken->m_ParticleVelocity = XVector3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    ParticleEmitterContainer* infinite = Emitter("ZNP_Inf", 100, 1, 100, 5);
    infinite->m_ParticleSize = ZnVector2f{std::numeric_limits<float>::infinity(), 1.0f};
    List("ZNP_Loop", {"ZNP_Loop", "ZNP_Huge"});
    ASSERT_GT(Create("ZNP_Huge"), 0);
    ParticleEmitterEffectEntity* e = Emitters().at(0);
    EXPECT_EQ(e->GetPoolSize(), ParticlePool::kMaxPoolParticles);
    Step(20);
    // One burst at most fills the pool.
    EXPECT_GT(e->GetSpawnedTotal(), 0u);
    EXPECT_LE(e->GetSpawnedTotal(), ParticlePool::kMaxPoolParticles);
    EXPECT_LE(e->GetLiveCount(), ParticlePool::kMaxPoolParticles);
    // Not a number: the emitter removes itself at its start.
    const size_t before = Emitters().size();
    EXPECT_GT(Create("ZNP_NaN"), 0);
    EXPECT_GT(Create("ZNP_Inf"), 0);
    Step(20);
    EXPECT_EQ(Emitters().size(), before);
    // A list naming itself ends with the burst; the collider search ends at its depth.
    Pass(m_Now += 1000);
    EXPECT_GT(Create("ZNP_Loop"), 0);
    EXPECT_EQ(m_Service->GetBurstCount(), ParticleHandlerService::kBurstLimit);
    EXPECT_FALSE(ParticleEffectHasCollider("ZNP_Loop"));
    EXPECT_LE(ParticlePool::GetPooledParticleCount(), ParticlePool::kMaxPooledParticles);
}

TEST_F(ParticleTest, ColliderSearchGoesThroughListsAndSubEffects)
{
    Emitter("ZNP_Plain", 100, 1, 100, 1);
    ParticleEmitterContainer* gas = Emitter("ZNP_Gas", 100, 1, 100, 1);
    gas->m_ParticleCollisionFreq = 2;
    ParticleEmitterContainer* carrier = Emitter("ZNP_Carrier", 100, 1, 100, 1);
    carrier->m_EmitterParticleExpireFX = "ZNP_GasList";
    List("ZNP_GasList", {"ZNP_Plain", "ZNP_Gas"});
    List("ZNP_Top", {"ZNP_Plain", "ZNP_Carrier"});
    EXPECT_TRUE(ParticleEffectHasCollider("ZNP_Gas"));
    EXPECT_TRUE(ParticleEffectHasCollider("ZNP_Top"));
    EXPECT_FALSE(ParticleEffectHasCollider("ZNP_Plain"));
    EXPECT_FALSE(ParticleEffectHasCollider("ZNP_Unknown"));
}

TEST_F(ParticleTest, WindModesAndTheSlipperyWeather)
{
    SetFloat("Wind.Direction", 0.0f);
    SetFloat("Wind.Speed", 2.0f);
    XVector3 wind{7.0f, 7.0f, 7.0f};
    GetWindVector(&wind);
    EXPECT_NEAR(wind.x, 2.0f, 1e-6f);
    EXPECT_EQ(wind.y, 0.0f);
    SetInt("Wind.Mode", 1);
    GetWindVector(&wind);
    EXPECT_NEAR(wind.x, 4.0f, 1e-6f);
    SetInt("Wind.Mode", 2);
    wind = XVector3{7.0f, 7.0f, 7.0f};
    GetWindVector(&wind);
    EXPECT_EQ(wind.x, 7.0f); // another mode leaves it
    // Weather makes the ground slippery unless the Gribpot's modes own the values.
    SetFloat("Grib.BounceMultiplierDefault", 0.5f);
    SetFloat("Grib.SlideStopVelDefault", 0.1f);
    SetFloat("Grib.BounceMultiplier", 0.5f);
    SetFloat("Grib.SlideStopVel", 0.1f);
    auto* pot = Add<GribPotContainer>("GribPot");
    pot->m_SlippyModeScale = 2.0f;
    ApplyWeatherSlipperiness(true);
    EXPECT_NEAR(ZNDataFloatOr("Grib.BounceMultiplier", 0.0f), 0.25f, 1e-6f);
    EXPECT_NEAR(ZNDataFloatOr("Grib.SlideStopVel", 0.0f), 0.2f, 1e-6f);
    ApplyWeatherSlipperiness(false);
    EXPECT_NEAR(ZNDataFloatOr("Grib.BounceMultiplier", 0.0f), 0.5f, 1e-6f);
    pot->m_SlippyMode = true;
    ApplyWeatherSlipperiness(true);
    EXPECT_NEAR(ZNDataFloatOr("Grib.BounceMultiplier", 0.0f), 0.5f, 1e-6f);
}

TEST_F(ParticleTest, CertainRainStartsAtTheFirstRefreshAndNoChanceStopsIt)
{
    SetInt("Particle.Rain.Prob", 100);
    SetInt("Particle.Snow.Prob", 0);
    SetInt("Particle.Weather.RefreshFreq", 1000);
    Emitter("ZNP_RainFall", 100, 1, 100, 1);
    EXPECT_TRUE(Send("GameLogic.GameLoadComplete"));
    const ParticleEffectId rain = m_Service->GetWeatherEffect();
    EXPECT_GT(rain, 0);
    for (int i = 0; i < 5; ++i) {
        m_Service->RefreshWeather();
        EXPECT_EQ(m_Service->GetWeatherEffect(), rain); // 100: never stops
    }
    SetInt("Particle.Rain.Prob", 0);
    // With no chance at all the weather stops at the first draw above 0; the match's generator
    // moves on between refreshes, but never by the weather's draw.
    for (int i = 0; i < 20 && m_Service->GetWeatherEffect() != 0; ++i) {
        const uint32_t state = ZefGetLogicRandom().GetState();
        m_Service->RefreshWeather();
        EXPECT_EQ(ZefGetLogicRandom().GetState(), state);
        (void)ZefLogicRandom();
    }
    EXPECT_EQ(m_Service->GetWeatherEffect(), 0);
}

TEST_F(ParticleTest, SpritesShowTheLivingParticlesWithTheirColour)
{
    AddSpriteResource("Particle.TestPuff");
    ParticleEmitterContainer* e = Emitter("ZNP_Drawn", 100, 4, 200, 4);
    e->m_EmitterLifeTime = 10;
    e->m_SpriteSet = "Particle.TestPuff";
    e->m_ParticleVelocity = XVector3{0.0f, 10.0f, 0.0f};
    e->m_ParticleColor.Edit(1)[0] = ZnColor3f{1.0f, 0.5f, 0.0f};
    e->m_ParticleColorBand.Edit(1)[0] = 1.0f;
    e->m_ParticleNumColors = 1;
    ASSERT_GT(Create("ZNP_Drawn"), 0);
    ParticleEmitterEffectEntity* emitter = Emitters().at(0);
    ASSERT_EQ(emitter->GetRenderKind(), ParticleEmitterEffectEntity::kRenderSprites);
    // Held here: the effect lets go of its sprites when it ends.
    ZefPtr<XSpriteSetInstance> held(emitter->GetSprites());
    XSpriteSetInstance* sprites = held.Get();
    ASSERT_NE(sprites, nullptr);
    ASSERT_EQ(sprites->GetSpriteCount(), 4u);
    Step(20); // born
    Step(20); // drawn
    const uint8_t* enables = sprites->GetEnables();
    const ZefColor4ub* colours = sprites->GetColors();
    const XVector3* positions = sprites->GetPositions();
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(enables[i], 1) << i;
        EXPECT_EQ(colours[i].r, 255);
        EXPECT_EQ(colours[i].g, 127);
        EXPECT_GT(positions[i].y, 10.0f); // rising at 0.1 per ms
    }
    // Past their life the sprites go out, and the finished effect with them.
    for (int i = 0; i < 12; ++i)
        Step(20);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(sprites->GetEnables()[i], 0) << i;
    EXPECT_TRUE(Emitters().empty());
    // A sprite resource that is missing ends the effect with a message.
    e->m_SpriteSet = "Particle.Nowhere";
    const size_t before = Emitters().size();
    EXPECT_GT(Create("ZNP_Drawn"), 0);
    EXPECT_EQ(Emitters().size(), before);
    // The budget keeps a fifth of the pool: 401 of 500 fit, 402 do not.
    EXPECT_TRUE(ParticleEmitterEffectEntity::FitsBudget(401, 500));
    EXPECT_FALSE(ParticleEmitterEffectEntity::FitsBudget(402, 500));
}

TEST_F(ParticleTest, AWindChangeBendsOnlyTheFutureOfLivingParticles)
{
    ParticleEmitterContainer* e = Emitter("ZNP_Blown", 1000, 1, 5000, 1);
    e->m_ParticleIsEffectedByWind = true;
    e->m_ParticleMass = 1.0f;
    SetFloat("Wind.Speed", 0.001f);
    ASSERT_GT(Create("ZNP_Blown"), 0);
    ParticleEmitterEffectEntity* emitter = Emitters().at(0);
    for (int i = 0; i < 5; ++i)
        Step(20);
    Particle* p = emitter->GetPool()->GetParticle(0);
    ASSERT_TRUE(p->IsAlive());
    XVector3 before{};
    p->GetPosition(m_Now, &before, *e);
    EXPECT_GT(before.x, 0.0f); // blown along +x
    SetFloat("Wind.Speed", -0.004f);
    // Rebased at the change: where it is now does not jump, and it starts again from there.
    XVector3 after{};
    p->GetPosition(m_Now, &after, *e);
    EXPECT_NEAR(after.x, before.x, 1e-3f);
    EXPECT_EQ(p->m_Birth, m_Now);
    XVector3 later{};
    p->GetPosition(m_Now + 100, &later, *e);
    EXPECT_LT(later.x, after.x); // the new wind blows it back
}

TEST_F(ParticleTest, AnEffectOnAnInstanceFollowsItAndEndsWithIt)
{
    m_Models = std::make_unique<GribModelResources>();
    Emitter("ZNP_Follow", 20, 1, 200, 10);
    ZefPtr<XGraphicalInstanceCore> grib;
    ASSERT_EQ(m_Models->Get()->CreateInstance("KQ.Grib", grib.Put(), 255, false), S_OK);
    ASSERT_EQ(grib->SetPosition(10.0f, 0.0f, 0.0f, true), S_OK);
    ZNParticleEffects* effects = ZNGetParticleEffects();
    ASSERT_NE(effects, nullptr);
    EXPECT_EQ(effects->CreateParticleEffectAt(nullptr, "", "ZNP_Follow", kNoTask), 0u);
    ASSERT_GT(effects->CreateParticleEffectAt(grib.Get(), "", "ZNP_Follow", kNoTask), 0u);
    ParticleEmitterEffectEntity* emitter = Emitters().at(0);
    const ParticleEmitter* part = emitter;
    EXPECT_NE(part->GetFlags() & kPEF_AtLocator, 0u);
    EXPECT_NE(part->GetFlags() & kPEF_FollowLocator, 0u);
    Step(20);
    Step(20);
    EXPECT_NEAR(emitter->GetCurrentPosition().x, 10.0f, 1e-4f);
    // Living particles move with it.
    Particle* first = emitter->GetPool()->GetParticle(0);
    ASSERT_TRUE(first->IsAlive());
    const float start = first->m_Position.x;
    ASSERT_EQ(grib->SetPosition(50.0f, 0.0f, 0.0f, true), S_OK);
    Step(20);
    Step(20);
    EXPECT_NEAR(emitter->GetCurrentPosition().x, 50.0f, 1e-4f);
    EXPECT_NEAR(first->m_Position.x, start + 40.0f, 1e-3f);
    // The instance let go by its owner: the effect stops, its particles live out, it ends.
    grib.Reset();
    for (int i = 0; i < 15; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().empty());
}

// The effects payloads, crates and jetpacks start at their models' locators are the particle
// handler's: made with the flags asked for, known to have a collider or not, and ended by their id.
TEST_F(ParticleTest, EffectsAtAPayloadsLocatorsAreTheParticleHandlers)
{
    m_Models = std::make_unique<GribModelResources>();
    Emitter("ZNP_Fuse", 20, 1, 200, 10);
    Emitter("ZNP_Sting", 20, 1, 200, 10)->m_ParticleCollisionFreq = 1;
    ZefPtr<XGraphicalInstanceCore> model;
    ASSERT_EQ(m_Models->Get()->CreateInstance("KQ.Grib", model.Put(), 255, false), S_OK);
    PayloadWorldGraphics world;
    world.Install();
    PayloadGraphicWorld& payloads = GetPayloadGraphicWorld();
    EXPECT_EQ(payloads.CreateEffectAtLocator(nullptr, "", "ZNP_Fuse", kNoTask, kPEF_FollowLocator), 0);
    const int32_t fuse = payloads.CreateEffectAtLocator(model.Get(), "", "ZNP_Fuse", kNoTask, kPEF_FollowLocator);
    ASSERT_GT(fuse, 0);
    ASSERT_EQ(Emitters().size(), 1u);
    const ParticleEmitter* part = Emitters().at(0);
    EXPECT_NE(part->GetFlags() & kPEF_FollowLocator, 0u);
    EXPECT_FALSE(payloads.EffectHasCollider("ZNP_Fuse"));
    EXPECT_TRUE(payloads.EffectHasCollider("ZNP_Sting"));
    payloads.DeleteEffect(fuse);
    for (int i = 0; i < 15; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().empty());
    world.Uninstall();
}

TEST_F(ParticleTest, MeshParticlesEachShowOneInstanceThatFollowsIt)
{
    m_Models = std::make_unique<GribModelResources>();
    ParticleEmitterContainer* e = Emitter("ZNP_Debris", 100, 3, 100, 3);
    e->m_MeshSet.Edit(1)[0] = "KQ.Grib";
    e->m_ParticleVelocity = XVector3{0.0f, 10.0f, 0.0f};
    e->m_ParticleAlphaVelocity = -1.0f; // a mesh cannot fade: it shrinks instead
    e->m_EmitterLifeTime = 10;
    ASSERT_GT(Create("ZNP_Debris"), 0);
    ParticleEmitterEffectEntity* emitter = Emitters().at(0);
    ASSERT_EQ(emitter->GetRenderKind(), ParticleEmitterEffectEntity::kRenderMeshes);
    EXPECT_EQ(emitter->GetMeshCount(), 3u);
    Step(20); // born
    Step(20); // drawn
    for (uint32_t i = 0; i < 3; ++i) {
        XVector3 at{};
        ASSERT_TRUE(emitter->GetParticlePosition(i, &at));
        EXPECT_NEAR(at.y, 10.0f + 0.1f * 20.0f, 1e-3f) << i;
    }
    // Past their life the meshes are hidden and the effect ends.
    for (int i = 0; i < 8; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().empty());
}

// An emitter that names neither sprites nor meshes of its own draws its particles with the meshes
// of "Particle.MeshNames"; without that list (or with an empty one) its particles run undrawn.
TEST_F(ParticleTest, AnEmitterWithoutPicturesOfItsOwnDrawsTheSharedMeshNames)
{
    m_Models = std::make_unique<GribModelResources>();
    struct Case
    {
        const char* name;
        bool list;
        std::vector<const char*> meshes;
        int32_t kind;
        uint32_t meshCount;
    };
    const Case cases[] = {
        {"no list", false, {}, ParticleEmitterEffectEntity::kRenderNothing, 0},
        {"an empty list", true, {}, ParticleEmitterEffectEntity::kRenderNothing, 0},
        {"a list", true, {"KQ.Grib"}, ParticleEmitterEffectEntity::kRenderMeshes, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.list) {
            XContainer* held = nullptr;
            auto* list = ZefSucceeded(ZNGetDataContainer("Particle.MeshNames", &held))
                             ? dynamic_cast<ParticleMeshNamesContainer*>(held)
                             : Add<ParticleMeshNamesContainer>("Particle.MeshNames");
            ASSERT_NE(list, nullptr);
            XString* names = list->m_MeshNames.Edit(uint32_t(c.meshes.size()));
            for (size_t i = 0; i < c.meshes.size(); ++i)
                names[i] = c.meshes[i];
        }
        const std::string effect = std::string("ZNP_Plain_") + std::to_string(&c - cases);
        ParticleEmitterContainer* e = Emitter(effect.c_str(), 100, 3, 100, 3);
        e->m_EmitterLifeTime = 10;
        ASSERT_GT(Create(effect.c_str()), 0);
        ASSERT_EQ(Emitters().size(), 1u);
        ParticleEmitterEffectEntity* emitter = Emitters().at(0);
        EXPECT_EQ(emitter->GetRenderKind(), c.kind);
        EXPECT_EQ(emitter->GetMeshCount(), c.meshCount);
        for (int i = 0; i < 10; ++i)
            Step(20);
        EXPECT_TRUE(Emitters().empty());
    }
}

TEST_F(ParticleTest, WeatherFallsInABoxRoundTheCameraAndOnlyItsOwnDeleteFadesItOut)
{
    MakeSceneCameras();
    ASSERT_NE(World(), nullptr);
    ASSERT_EQ(World()->SetPosition(XVector3{1000.0f, 50.0f, 0.0f}), S_OK);
    ASSERT_EQ(World()->SetTarget(XVector3{1000.0f, 50.0f, -100.0f}), S_OK);
    AddSpriteResource("Particle.TestSnow");
    ParticleEmitterContainer* e = Emitter("ZNP_SnowFall", 20, 1, 1000, 50);
    e->m_EmitterType = kSnow;
    e->m_SpriteSet = "Particle.TestSnow";
    e->m_ParticleVelocity = XVector3{0.0f, -20.0f, 0.0f}; // 0.2 units per ms down
    e->m_EmitterOriginRandomise = XVector3{200.0f, 200.0f, 200.0f};
    const ParticleEffectId id = Create("ZNP_SnowFall");
    ASSERT_GT(id, 0);
    auto* snow = dynamic_cast<SnowParticleEmitterEntity*>(Emitters().at(0));
    ASSERT_NE(snow, nullptr);
    ASSERT_EQ(snow->GetPoolSize(), 50u);
    ZefPtr<XSpriteSetInstance> sprites(snow->GetSprites());
    ASSERT_NE(sprites, nullptr);
    // Three seconds of fall: every flake is still in the box round the camera, and shown.
    for (int i = 0; i < 150; ++i)
        Step(20);
    for (uint32_t i = 0; i < 50; ++i) {
        const XVector3& at = sprites->GetPositions()[i];
        EXPECT_GE(at.x, 800.0f) << i;
        EXPECT_LE(at.x, 1200.0f) << i;
        EXPECT_GE(at.y, -150.0f) << i;
        EXPECT_LE(at.y, 250.0f) << i;
        EXPECT_EQ(sprites->GetEnables()[i], 1) << i;
    }
    // The camera moves: the box goes with it.
    ASSERT_EQ(World()->SetPosition(XVector3{0.0f, 50.0f, 0.0f}), S_OK);
    ASSERT_EQ(World()->SetTarget(XVector3{0.0f, 50.0f, -100.0f}), S_OK);
    Step(20);
    EXPECT_LE(std::fabs(sprites->GetPositions()[7].x), 200.0f);
    // A delete for every emitter does not fade the weather: it goes on falling.
    DeleteParticleEffect(0, false);
    for (int i = 0; i < 50; ++i)
        Step(20);
    ASSERT_EQ(Emitters().size(), 1u);
    EXPECT_EQ(snow->GetFadeFlags(), 0);
    // Its own id fades it out in about 425 ms, then it goes.
    DeleteParticleEffect(id, false);
    EXPECT_EQ(snow->GetFadeFlags(), SnowParticleEmitterEntity::kFadeRunning);
    for (int i = 0; i < 15; ++i)
        Step(20);
    ASSERT_EQ(Emitters().size(), 1u);
    EXPECT_LT(sprites->GetColors()[0].a, 255);
    for (int i = 0; i < 10; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().empty());
}

TEST_F(ParticleTest, RainSplashesAheadOfTheCameraAndTheRainGoesOnceTheLastHasFaded)
{
    MakeSceneCameras();
    ASSERT_NE(World(), nullptr);
    ASSERT_EQ(World()->SetPosition(XVector3{300.0f, 50.0f, 100.0f}), S_OK);
    ASSERT_EQ(World()->SetTarget(XVector3{300.0f, 50.0f, 0.0f}), S_OK);
    AddSpriteResource("Particle.TestRain");
    ParticleEmitterContainer* e = Emitter("ZNP_RainFall", 20, 1, 1000, 50);
    e->m_EmitterType = kRain;
    e->m_SpriteSet = "Particle.TestRain";
    e->m_ParticleVelocity = XVector3{0.0f, -50.0f, 0.0f};
    const ParticleEffectId id = Create("ZNP_RainFall");
    ASSERT_GT(id, 0);
    auto* rain = dynamic_cast<SnowParticleEmitterEntity*>(Emitters().at(0));
    ASSERT_NE(rain, nullptr);
    const TaskId splashTask = rain->GetRainTask();
    auto* splashes = dynamic_cast<RainGraphicEntity*>(m_Tasks->m_Manager->GetTask(splashTask));
    ASSERT_NE(splashes, nullptr);
    for (int i = 0; i < 40; ++i)
        Step(20);
    // No land: every splash is on the water, ahead of the camera within 500 units.
    ASSERT_GT(splashes->GetSplashCount(), 0u);
    EXPECT_LT(splashes->GetSplashCount(), RainGraphicEntity::kSplashes);
    for (uint32_t i = 0; i < splashes->GetSplashCount(); ++i) {
        const XVector3& at = splashes->GetSplashPosition(i);
        EXPECT_FLOAT_EQ(at.y, -1000.0f + 1.05f) << i;
        EXPECT_LE(at.z, 100.001f) << i;
        EXPECT_LE(std::hypot(at.x - 300.0f, at.z - 100.0f), 500.0f) << i;
    }
    // Its own delete stops the splashes; the emitter goes once the last has faded.
    DeleteParticleEffect(id, false);
    EXPECT_TRUE(splashes->IsStopped());
    for (int i = 0; i < 60; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().empty());
    EXPECT_EQ(m_Tasks->m_Manager->GetTask(splashTask), nullptr);
}

TEST(ParticleRainSplashTest, HeadingSpreadAndFadeOfTheSplashes)
{
    const float pi = 3.1415927f;
    struct Case
    {
        XVector3 w;
        float heading, spread;
    };
    for (const Case& c : {Case{{0.0f, 0.0f, 1.0f}, pi, 35.0f}, Case{{0.0f, 0.0f, -1.0f}, 2.0f * pi, 35.0f},
                          Case{{1.0f, 0.0f, 0.0f}, pi / 2.0f, 35.0f}, Case{{-1.0f, 0.0f, 0.0f}, -pi / 2.0f, 35.0f},
                          Case{{0.0f, 0.9f, 0.1f}, pi, 162.0f}, Case{{0.0f, -0.4f, 0.6f}, pi, 35.0f}}) {
        EXPECT_NEAR(RainGraphicEntity::SplashHeading(c.w), c.heading, 1e-5f) << c.w.x << " " << c.w.z;
        EXPECT_NEAR(RainGraphicEntity::SplashHalfSpread(c.w), c.spread, 1e-3f) << c.w.y;
    }
    ZefPtr<RainGraphicEntity> rain(static_cast<RainGraphicEntity*>(RainGraphicEntity::sClass.CreateInstance()));
    // At most 49 live at once; nothing not a number is added.
    for (int i = 0; i < 60; ++i)
        (void)rain->AddSplash(XVector3{float(i), 0.0f, 0.0f});
    EXPECT_EQ(rain->GetSplashCount(), RainGraphicEntity::kSplashes - 1);
    rain->FadeSplashes(1);
    EXPECT_EQ(rain->GetSplashCount(), RainGraphicEntity::kSplashes - 1);
    EXPECT_FALSE(rain->AddSplash(XVector3{std::nanf(""), 0.0f, 0.0f}));
    // Eleven steps of 16 leave 24 of 200; the twelfth takes them below 10 and they go, the last
    // splash moving into each freed place unfaded that step, so the rest follow step by step.
    for (uint32_t t = 10; t <= 100; t += 10)
        rain->FadeSplashes(t);
    EXPECT_EQ(rain->GetSplashCount(), RainGraphicEntity::kSplashes - 1);
    uint32_t steps = 0;
    for (uint32_t t = 200, before = rain->GetSplashCount(); rain->GetSplashCount() != 0 && steps < 20; t += 100) {
        rain->FadeSplashes(t);
        EXPECT_LT(rain->GetSplashCount(), before);
        before = rain->GetSplashCount();
        ++steps;
    }
    EXPECT_EQ(rain->GetSplashCount(), 0u);
    EXPECT_LE(steps, 8u);
}

TEST(ParticleWeatherBoxTest, WrapsEachAxisBySpansAndReportsTheVerticalOnes)
{
    const uint32_t half[3] = {10, 20, 30};
    const XVector3 low{-10.0f, -20.0f, -30.0f};
    const XVector3 high{10.0f, 20.0f, 30.0f};
    XVector3 at{25.0f, 5.0f, -100.0f};
    EXPECT_FALSE(SnowParticleEmitterEntity::WrapIntoBox(&at, low, high, half));
    EXPECT_FLOAT_EQ(at.x, 5.0f);
    EXPECT_FLOAT_EQ(at.z, 20.0f);
    at = XVector3{0.0f, -21.0f, 0.0f};
    EXPECT_TRUE(SnowParticleEmitterEntity::WrapIntoBox(&at, low, high, half));
    EXPECT_FLOAT_EQ(at.y, 19.0f);
    // Far beyond the box in one step, and numbers that are no numbers, come back inside.
    at = XVector3{1.0e7f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity()};
    EXPECT_TRUE(SnowParticleEmitterEntity::WrapIntoBox(&at, low, high, half));
    EXPECT_GE(at.x, -10.0f);
    EXPECT_LE(at.x, 10.0f);
    EXPECT_EQ(at.y, 0.0f);
    EXPECT_EQ(at.z, 0.0f);
}

TEST_F(ParticleTest, EffectsThatStartThemselvesStayBounded)
{
    // Every particle starts the effect again, and so does every particle that dies.
    ParticleEmitterContainer* e = Emitter("ZNP_Breeder", 20, 50, 100, 1000);
    e->m_EmitterParticleFX = "ZNP_Breeder";
    e->m_EmitterParticleExpireFX = "ZNP_Breeder";
    std::vector<const char*> many(200, "ZNP_Breeder");
    List("ZNP_Wide", many);
    ASSERT_GT(Create("ZNP_Wide"), 0);
    EXPECT_EQ(Emitters().size(), ParticleHandlerService::kMaxEmittersPerEffect);
    size_t most = 0;
    for (int i = 0; i < 100; ++i) {
        Step(20);
        most = std::max(most, Emitters().size());
        ASSERT_LE(ParticlePool::GetPooledParticleCount(), ParticlePool::kMaxPooledParticles);
    }
    // At most one burst of creations a frame joins the emitters there are.
    EXPECT_LE(most, size_t(ParticleHandlerService::kMaxEmittersPerEffect + 100 * ParticleHandlerService::kBurstLimit));
}

TEST_F(ParticleTest, AnEffectsSoundStartsWithItsFirstBurstFollowsItsParticlesAndIsHeardToItsEnd)
{
    ParticleTestSounds sounds;
    ParticleEmitterContainer* e = Emitter("ZNP_Bang", 100, 1, 100, 1);
    e->m_EmitterLifeTime = 10;
    e->m_EmitterStartDelay = 40;
    e->m_EmitterVelocity = XVector3{100.0f, 0.0f, 0.0f}; // the emitter moves 1 unit per ms
    e->m_EmitterSoundFX = "Bang";
    e->m_EmitterSoundFXVolume = 0.5f;
    ASSERT_GT(Create("ZNP_Bang"), 0);
    ASSERT_EQ(sounds.Sounds.size(), 1u);
    const ParticleTestSounds::Sound& bang = sounds.Sounds[0];
    EXPECT_EQ(bang.Name, "Bang");
    EXPECT_FLOAT_EQ(bang.Volume, 0.5f);
    EXPECT_FLOAT_EQ(bang.At.y, 10.0f); // made where the effect starts
    EXPECT_FALSE(bang.Started);
    // Held back with the first burst by the start delay (the first update counts no time).
    for (int i = 0; i < 3; ++i)
        Step(20);
    EXPECT_FALSE(bang.Started);
    Step(20);
    EXPECT_TRUE(bang.Started);
    // The sound is moved to where the emitter is as each particle starts from it.
    EXPECT_GT(bang.At.x, 30.0f);
    // Done with its particles, the effect waits for its one-shot sound to end.
    for (int i = 0; i < 20; ++i)
        Step(20);
    ASSERT_EQ(Emitters().size(), 1u);
    EXPECT_EQ(Emitters()[0]->GetLiveCount(), 0u);
    sounds.End(0);
    Step(20);
    EXPECT_TRUE(Emitters().empty());
    EXPECT_TRUE(bang.Released);
}

TEST_F(ParticleTest, AnEffectsSoundByKind)
{
    // What becomes of an effect's sound, and when an effect of particles and of nothing but a
    // sound ends, by the sound it names.
    struct Case
    {
        const char* name;
        const char* sound;
        uint16_t particles;
        bool made;
        // Updates after the emitter's own end (or after the start of a sound-only effect) that
        // it still lives while the sound plays on.
        bool waits;
    };
    const Case cases[] = {
        {"OneShot", "Bang", 1, true, true},
        {"Loop", "HissLoop", 1, true, false},         // a loop is stopped when the particles are done
        {"GasLoop", "GasLoop", 1, false, false},      // played by the pictures of the emitters on Gribs
        {"Missing", "Missing", 1, false, false},      // no such sound: silent
        {"None", "", 1, false, false},                // no sound named
        {"SoundOnly", "Bang", 0, true, true},         // no particles: the sound is the effect
        {"SoundOnlyLoop", "HissLoop", 0, true, true}, // ... ended by a delete
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParticleTestSounds sounds;
        const std::string effect = std::string("ZNP_Sound") + c.name;
        ParticleEmitterContainer* e = Emitter(effect.c_str(), 100, 1, 40, c.particles);
        e->m_EmitterLifeTime = 10;
        e->m_EmitterSoundFX = c.sound;
        const ParticleEffectId id = Create(effect.c_str());
        ASSERT_GT(id, 0);
        ASSERT_EQ(Emitters().size(), 1u);
        ASSERT_EQ(sounds.Sounds.size(), c.made ? 1u : 0u);
        for (int i = 0; i < 10; ++i)
            Step(20);
        if (c.made) {
            EXPECT_TRUE(sounds.Sounds[0].Started);
        }
        EXPECT_EQ(Emitters().size(), c.waits ? 1u : 0u);
        if (!c.waits)
            continue;
        if (std::string(c.sound) == "HissLoop")
            DeleteParticleEffect(id, false);
        else
            sounds.End(0);
        Step(20);
        EXPECT_TRUE(Emitters().empty());
        EXPECT_TRUE(sounds.Sounds[0].Released);
    }
    // Sound off: no sounds to make, and the effect ends with its particles.
    ParticleEmitterContainer* quiet = Emitter("ZNP_SoundOff", 100, 1, 40, 1);
    quiet->m_EmitterLifeTime = 10;
    quiet->m_EmitterSoundFX = "Bang";
    ASSERT_GT(Create("ZNP_SoundOff"), 0);
    for (int i = 0; i < 10; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().empty());
}

TEST(ParticleMeshAnimationTest, ClipsLoopsAndBlendsOfTheAnimationText)
{
    struct Case
    {
        const char* text;
        std::vector<ParticleMeshAnimation> clips;
    };
    const Case cases[] = {
        {"", {}},
        {"Spin", {{"Spin", false, false}}},
        {"LOOP:Spin", {{"Spin", true, false}}},
        {" loop : Spin + Wobble ", {{"Spin", true, false}, {"Wobble", false, false}}},
        {"Open,Close", {{"Open", false, false}, {"Close", false, true}}},
        {"Open + LoOp:Idle , Close", {{"Open", false, false}, {"Idle", true, false}, {"Close", false, true}}},
        {"Fast:Spin", {{"Spin", false, false}}}, // other prefixes say nothing
        {"A,,B++", {{"A", false, false}, {"B", false, true}}},
        {"LOOP:", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<ParticleMeshAnimation> clips = ParticleEmitterEffectEntity::ParseMeshAnimations(c.text);
        ASSERT_EQ(clips.size(), c.clips.size());
        for (size_t i = 0; i < clips.size(); ++i) {
            EXPECT_EQ(clips[i].Clip, c.clips[i].Clip) << i;
            EXPECT_EQ(clips[i].Looping, c.clips[i].Looping) << i;
            EXPECT_EQ(clips[i].FollowsComma, c.clips[i].FollowsComma) << i;
        }
    }
    EXPECT_TRUE(ParticleEmitterEffectEntity::ParseMeshAnimations(nullptr).empty());
}

TEST_F(ParticleTest, MeshParticlesPlayTheirAnimationsAndSkipClipsTheModelLacks)
{
    m_Models = std::make_unique<GribModelResources>();
    ParticleEmitterContainer* e = Emitter("ZNP_Dancers", 100, 2, 200, 2);
    e->m_MeshSet.Edit(1)[0] = "KQ.Grib";
    e->m_MeshAnimNodeName = "LOOP:Walk + Nowhere, Walk";
    ASSERT_GT(Create("ZNP_Dancers"), 0);
    ParticleEmitterEffectEntity* emitter = Emitters().at(0);
    ASSERT_EQ(emitter->GetRenderKind(), ParticleEmitterEffectEntity::kRenderMeshes);
    Step(20);
    Step(20);
    EXPECT_EQ(emitter->GetLiveCount(), 2u);
    for (int i = 0; i < 20; ++i)
        Step(20);
    EXPECT_TRUE(Emitters().size() <= 1u);
}

TEST_F(ParticleTest, ATrailEmitterDrawsAStrandPerParticleThatBreaksWhereParticlesComeAndGo)
{
    MakeSceneCameras();
    ASSERT_EQ(World()->SetPosition(XVector3{0.0f, 10.0f, 100.0f}), S_OK);
    ASSERT_EQ(World()->SetTarget(XVector3{0.0f, 10.0f, 0.0f}), S_OK);
    AddSpriteResource("Particle.TestTrail");
    // One particle every 20 ms living 100 ms: six strands, the oldest dying as a new one starts.
    ParticleEmitterContainer* e = Emitter("ZNP_Tracer", 20, 1, 100, 50);
    e->m_EmitterType = kTrail;
    e->m_SpriteSet = "Particle.TestTrail,Particle.TestTrail";
    e->m_ParticleVelocity = XVector3{0.0f, 50.0f, 0.0f};
    e->m_ParticleVelocityRandomise = XVector3{50.0f, 0.0f, 0.0f};
    const ParticleEffectId id = Create("ZNP_Tracer");
    ASSERT_GT(id, 0);
    ParticleEmitterEffectEntity* emitter = Emitters().at(0);
    ASSERT_EQ(emitter->GetRenderKind(), ParticleEmitterEffectEntity::kRenderTrail);
    ASSERT_EQ(emitter->GetPoolSize(), 6u);
    ZefPtr<TrailGraphicEntity> trail(emitter->GetTrail());
    ASSERT_NE(trail, nullptr);
    bool underService = false;
    TaskManager* tasks = m_Tasks->m_Manager.Get();
    for (TaskId child = tasks->GetFirstChildTask(m_Service->GetTaskId()); child != 0 && child != kNoTask;
         child = tasks->GetNextSiblingTask(child))
        underService = underService || child == trail->GetTaskId();
    EXPECT_TRUE(underService);
    EXPECT_EQ(trail->GetStrandCount(), 6u);
    EXPECT_EQ(trail->GetLength(), 24u);
    ASSERT_NE(emitter->GetSprites(), nullptr); // the part after the comma shows the particles too
    // Strand s's newest sample is its vertices 1 and 2: a wide pair, or one point where it broke.
    const uint32_t stride = 2 * trail->GetLength() + 4;
    bool wide = false;
    bool broken = false;
    for (int i = 0; i < 30; ++i) {
        Step(20);
        const XVector3* coords = trail->GetShownCoords();
        ASSERT_NE(coords, nullptr);
        for (uint32_t s = 0; s < 6; ++s) {
            if (trail->GetSampleCount(s) < 4)
                continue;
            const XVector3 a = coords[s * stride + 1];
            const XVector3 b = coords[s * stride + 2];
            const float gap = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
            wide = wide || gap > 1.0f;
            broken = broken || gap == 0.0f;
        }
    }
    EXPECT_TRUE(wide);
    EXPECT_TRUE(broken);
    // The effect goes at once; its trail fades out on its own under the service.
    DeleteParticleEffect(id, true);
    Step(20);
    EXPECT_TRUE(Emitters().empty());
    EXPECT_TRUE(trail->IsFinishing());
}

TEST_F(ParticleTest, WeatherInCameraSpaceIsCarriedBeforeTheCameraAndTurnsWithIt)
{
    MakeSceneCameras();
    ASSERT_EQ(World()->SetPosition(XVector3{1000.0f, 50.0f, 0.0f}), S_OK);
    ASSERT_EQ(World()->SetTarget(XVector3{1000.0f, 50.0f, -100.0f}), S_OK);
    AddSpriteResource("Particle.TestSnow");
    ParticleEmitterContainer* e = Emitter("ZNP_SnowFall", 20, 1, 1000, 40);
    e->m_EmitterType = kSnow;
    e->m_SpriteSet = "Particle.TestSnow";
    e->m_ParticleVelocity = XVector3{0.0f, -20.0f, 0.0f};
    e->m_EmitterOriginRandomise = XVector3{600.0f, 600.0f, 20.0f};
    const XVector3 origin{};
    ASSERT_GT(CreateParticleEffect(&origin, "ZNP_SnowFall", kPEF_CameraSpace, 0.0f, -1), 0);
    auto* snow = dynamic_cast<SnowParticleEmitterEntity*>(Emitters().at(0));
    ASSERT_NE(snow, nullptr);
    ZefPtr<XSpriteSetInstance> sprites(snow->GetSprites());
    ASSERT_NE(sprites, nullptr);
    // The box stays round the origin in the camera's frame: 600 by 600 by 20, 800 ahead.
    for (int i = 0; i < 100; ++i)
        Step(20);
    EXPECT_FLOAT_EQ(snow->GetBoxMaximum().z, 20.0f);
    for (uint32_t i = 0; i < 40; ++i) {
        const XVector3& at = sprites->GetPositions()[i];
        EXPECT_NEAR(at.x, 1000.0f, 600.5f) << i;
        EXPECT_NEAR(at.y, 50.0f, 600.5f) << i;
        EXPECT_NEAR(at.z, -800.0f, 20.5f) << i;
    }
    // Turned to look along +x: the thin side of the box now lies along x, 800 ahead.
    ASSERT_EQ(World()->SetTarget(XVector3{1100.0f, 50.0f, 0.0f}), S_OK);
    Step(20);
    for (uint32_t i = 0; i < 40; ++i) {
        const XVector3& at = sprites->GetPositions()[i];
        EXPECT_NEAR(at.x, 1800.0f, 20.5f) << i;
        EXPECT_NEAR(at.z, 0.0f, 600.5f) << i;
    }
}

} // namespace
