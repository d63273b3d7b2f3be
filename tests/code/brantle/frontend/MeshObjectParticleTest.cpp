// The mesh object's particle effects: started at once or after their delay, at their locators with
// the layer in the flags' top byte, started again on their period (the one before going at once),
// kept until the clean-up, which removes every one; a descriptor with too many effects is cut, and
// a delay too long for the clock is cut to what it can tell.
#include "tests/code/brantle/flow/FlowTestSupport.h"
#include "tests/code/brantle/grib/GribModelResources.h"

#include "code/brantle/data/frontend/ZNFE_ControlItemDescs.h"
#include "code/brantle/frontend/ZNFE_MeshObjectParticleEntity.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct StartedEffect
{
    std::string Effect;
    std::string Locator;
    uint32_t Flags;
    ParticleEffectId Id;
};

std::vector<StartedEffect> s_Started;
std::vector<ParticleEffectId> s_Removed;

ParticleEffectId StandInStart(XGraphicalInstanceCore* mesh, const char* locator, const char* effect, uint32_t flags)
{
    EXPECT_NE(mesh, nullptr);
    const ParticleEffectId id = ParticleEffectId(s_Started.size() + 1);
    s_Started.push_back(StartedEffect{effect, locator != nullptr ? locator : "(none)", flags, id});
    return id;
}

void StandInRemove(ParticleEffectId id)
{
    s_Removed.push_back(id);
}

class MeshObjectParticleTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        s_Started.clear();
        s_Removed.clear();
        ZNFE_MeshObjectParticleEntity::SetEffectCalls(&StandInStart, &StandInRemove);
        m_Desc = ZefPtr<ZNFE_MeshObjectParticleDesc>(
            static_cast<ZNFE_MeshObjectParticleDesc*>(ZNFE_MeshObjectParticleDesc::sClass.CreateInstance()));
        m_Desc->m_MeshName = XString("KQ.Grib");
        m_Desc->m_WaitingGfxResource = XString("");
    }
    void TearDown() override
    {
        m_Item.reset();
        ZNFE_MeshObjectParticleEntity::SetEffectCalls(nullptr, nullptr);
        FlowTest::TearDown();
    }
    // Effect i: its name "Effect<i>", its locator when given, its delay and period when not -1.
    void AddEffect(const char* locator, int64_t delay, int64_t period)
    {
        const uint32_t i = m_Desc->m_EffectNames.GetCount();
        m_Desc->m_EffectNames.Edit(i + 1)[i] = XString(("Effect" + std::to_string(i)).c_str());
        if (locator != nullptr)
            m_Desc->m_LocatorNames.Edit(i + 1)[i] = XString(locator);
        if (delay >= 0)
            m_Desc->m_SpawnDelay.Edit(i + 1)[i] = uint32_t(delay);
        if (period >= 0)
            m_Desc->m_SpawnLoopTime.Edit(i + 1)[i] = uint32_t(period);
    }
    ZNFE_MeshObjectParticleEntity& Make(uint32_t now)
    {
        m_Item = std::make_unique<ZNFE_MeshObjectParticleEntity>();
        m_Item->SetDescription(m_Desc.Get());
        m_Item->Initialise(now);
        return *m_Item;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const StartedEffect& started : s_Started)
            names.push_back(started.Effect);
        return names;
    }

    ZefPtr<ZNFE_MeshObjectParticleDesc> m_Desc;
    std::unique_ptr<ZNFE_MeshObjectParticleEntity> m_Item;
};

TEST_F(MeshObjectParticleTest, EffectsStartAtTheirLocatorsAtOnceOrAfterTheirDelayAndRepeatOnTheirPeriod)
{
    GribModelResources models;
    m_Desc->m_ParticleLayerOffset = 0x1205; // only the low byte counts
    // The arrays are parallel: an effect has no delay (or no period) only past the array's end.
    AddEffect("Foot", 200, 400); // 0: after 0.2 s, then every 0.4 s
    AddEffect("Hand", 500, 0);   // 1: once after half a second, kept (a period of 0 repeats nothing)
    AddEffect("Head", -1, -1);   // 2: at once, never again
    AddEffect(nullptr, -1, 300); // 3: at once and every 0.3 s, no locator
    ZNFE_MeshObjectParticleEntity& item = Make(1000);
    EXPECT_TRUE(item.IsA("ZNFE_MeshObjectParticleEntity"));
    EXPECT_TRUE(item.IsA("ZNFE_MeshObjectEntity"));
    ASSERT_NE(item.GetMesh(), nullptr);
    ASSERT_EQ(Names(), (std::vector<std::string>{"Effect2", "Effect3"}));
    EXPECT_EQ(s_Started[0].Locator, "Head");
    EXPECT_EQ(s_Started[1].Locator, "(none)");
    EXPECT_EQ(s_Started[0].Flags, 0x05002030u);
    EXPECT_EQ(item.GetSchedule().size(), 3u); // the delayed two and the repeating one

    item.Update(1199);
    EXPECT_EQ(s_Started.size(), 2u);
    item.Update(1200); // due exactly now
    ASSERT_EQ(s_Started.size(), 3u);
    EXPECT_EQ(s_Started[2].Effect, "Effect0");
    EXPECT_EQ(s_Started[2].Locator, "Foot");
    item.Update(1300); // the repeating one again: its last effect goes first
    ASSERT_EQ(s_Started.size(), 4u);
    EXPECT_EQ(s_Started[3].Effect, "Effect3");
    EXPECT_EQ(s_Removed, (std::vector<ParticleEffectId>{2}));
    item.Update(1500); // the delayed one, once
    EXPECT_EQ(Names().back(), "Effect1");
    EXPECT_EQ(s_Started.back().Locator, "Hand");
    EXPECT_EQ(item.GetSchedule().size(), 2u); // the once-started entry is done
    item.Update(1600);
    item.Update(1700);
    // Both repeating ones were due at 1600, in the descriptor's order; nothing at 1700.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"Effect2", "Effect3", "Effect0", "Effect3", "Effect1", "Effect0", "Effect3"}));
    // Live: the once-started two, and the latest of each repeating one.
    EXPECT_EQ(item.GetLiveEffects(), (std::vector<ParticleEffectId>{1, 5, 6, 7}));
    s_Removed.clear();
    item.Shutdown();
    EXPECT_EQ(s_Removed, (std::vector<ParticleEffectId>{1, 5, 6, 7}));
    EXPECT_TRUE(item.GetLiveEffects().empty());
    EXPECT_TRUE(item.GetSchedule().empty());
    item.Update(5000);
    EXPECT_EQ(s_Started.size(), 7u); // nothing starts after the clean-up
}

TEST_F(MeshObjectParticleTest, WithoutAMeshNothingStartsAndTheScheduleStillRuns)
{
    // No model resources: the mesh cannot be made.
    AddEffect("Head", -1, 100);
    ZNFE_MeshObjectParticleEntity& item = Make(0);
    EXPECT_EQ(item.GetMesh(), nullptr);
    item.Update(100);
    item.Update(200);
    EXPECT_TRUE(s_Started.empty());
    EXPECT_TRUE(item.GetLiveEffects().empty());
    ASSERT_EQ(item.GetSchedule().size(), 1u);
    EXPECT_EQ(item.GetSchedule()[0].Due, 300u);
}

TEST_F(MeshObjectParticleTest, TheScheduleSurvivesTheClockWrapAndTooManyEffectsAreCut)
{
    GribModelResources models;
    for (uint32_t i = 0; i < ZNFE_MeshObjectParticleEntity::kMostEffects + 4; ++i)
        AddEffect("Head", 100, -1);
    ZNFE_MeshObjectParticleEntity& item = Make(0xFFFFFFF0u);
    EXPECT_EQ(item.GetSchedule().size(), size_t(ZNFE_MeshObjectParticleEntity::kMostEffects));
    item.Update(0xFFFFFFFFu);
    EXPECT_TRUE(s_Started.empty()); // not yet: the due time lies past the wrap
    item.Update(0x60u);
    EXPECT_EQ(s_Started.size(), size_t(ZNFE_MeshObjectParticleEntity::kMostEffects));
}

TEST_F(MeshObjectParticleTest, ADelayBeyondHalfTheClockIsNotTakenForOneAlreadyPast)
{
    GribModelResources models;
    AddEffect("Head", 0xFFFFFFFFu, -1);
    ZNFE_MeshObjectParticleEntity& item = Make(1000);
    item.Update(1020);
    item.Update(100000);
    EXPECT_TRUE(s_Started.empty());
    ASSERT_EQ(item.GetSchedule().size(), 1u);
}

} // namespace
