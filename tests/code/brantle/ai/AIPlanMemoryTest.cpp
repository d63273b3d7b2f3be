// The plan memory: an attack that did nothing lowers the score of the same attack later (more
// for the same weapon), is forgotten once its target is hit or moves, decays only in thinks that
// judge a pending attack; a skipped turn discourages the Grib; tried shots sharpen later ones.
#include "tests/code/brantle/ai/AIFixture.h"

#include "code/brantle/ai/AIPlanMemory.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"

#include <gtest/gtest.h>

namespace {

// An attack plan on a target-list entry (entry i is Grib i) with a weapon.
class MemoryAttackPlan : public CAIPlan
{
public:
    MemoryAttackPlan(int32_t target, int32_t weapon, bool bestMiss = false)
        : m_Target(target), m_Weapon(weapon), m_BestMiss(bestMiss)
    {
    }
    bool IsAttackPlan() const override { return true; }
    bool Refine() override { return false; }
    void Evaluate() override {}
    const char* GetClassName() const override { return "MemoryAttackPlan"; }
    bool GetAttackFacts(AIAttackFacts* facts) const override
    {
        facts->weapon = m_Weapon;
        facts->targetIndex = m_Target;
        facts->targetPoint = AIGribPosition(m_Target);
        facts->isBestMiss = m_BestMiss;
        return true;
    }
    int32_t m_Target, m_Weapon;
    bool m_BestMiss;
};

bool MemoryTargetEntry(int32_t target, int32_t* grib, XVector3* position, int32_t* energy)
{
    if (!AIIsGribSlot(target))
        return false;
    *grib = target;
    *position = AIGribPosition(target);
    *energy = AIGribEnergy(target);
    return true;
}

class AIPlanMemoryTest : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        AIGetPlanFactories().targetEntry = MemoryTargetEntry;
        SetThinkingGrib(0);
    }
    float ScoreAfterMemory(int32_t weapon)
    {
        MemoryAttackPlan plan(2, weapon);
        plan.score = 100.0f;
        m_Memory.CheckPlanMemory(&plan);
        return plan.score;
    }
    CAIPlanMemory m_Memory;
};

TEST_F(AIPlanMemoryTest, AnAttackThatDidNothingLowersTheSameAttackLater)
{
    m_Memory.StorePlanAttackMemory(MemoryAttackPlan(2, 1));
    ASSERT_TRUE(m_Memory.m_Pending);
    m_Memory.CheckPlanResult(); // the target neither moved nor lost energy
    ASSERT_EQ(m_Memory.m_Failed.size(), 1u);
    EXPECT_FLOAT_EQ(m_Memory.m_Failed[0].effect, 0.99f) << "decayed once in the same think";
    EXPECT_NEAR(ScoreAfterMemory(1), 50.5f, 1e-3f);
    EXPECT_NEAR(ScoreAfterMemory(2), 90.1f, 1e-3f);

    // Without a pending record the failed list does not decay.
    m_Memory.CheckPlanResult();
    EXPECT_FLOAT_EQ(m_Memory.m_Failed[0].effect, 0.99f);

    // Hit by anything: forgotten at the next decay.
    ZNGetGribData(2)->m_Energy = 90;
    m_Memory.RegressFailedMemory();
    EXPECT_TRUE(m_Memory.m_Failed.empty());
    EXPECT_FLOAT_EQ(ScoreAfterMemory(1), 100.0f);
}

TEST_F(AIPlanMemoryTest, AnAttackThatHitIsNotRememberedAsFailed)
{
    m_Memory.StorePlanAttackMemory(MemoryAttackPlan(2, 1));
    ZNGetGribData(2)->m_Position.x += 1.0f;
    m_Memory.CheckPlanResult();
    EXPECT_TRUE(m_Memory.m_Failed.empty());
    EXPECT_FALSE(m_Memory.m_Pending);
    // A best miss and a plan without a target leave nothing.
    m_Memory.StorePlanAttackMemory(MemoryAttackPlan(2, 1, true));
    m_Memory.StorePlanAttackMemory(MemoryAttackPlan(-1, 1));
    EXPECT_FALSE(m_Memory.m_Pending);
    EXPECT_EQ(m_Memory.m_ImproveAccuracy.size(), 1u);
}

TEST_F(AIPlanMemoryTest, DecayRatesAndForgetting)
{
    struct Case
    {
        std::vector<AIMemoryRecord>* list;
        void (CAIPlanMemory::*regress)();
        int forgottenAfter; // first n with factor^n < 0.1
    };
    const Case cases[] = {{&m_Memory.m_Failed, &CAIPlanMemory::RegressFailedMemory, 230},
                          {&m_Memory.m_ImproveAccuracy, &CAIPlanMemory::RegressImproveAccuracyMemory, 45},
                          {&m_Memory.m_SkippedTurn, &CAIPlanMemory::RegressSkippedTurnMemory, 22}};
    for (const Case& c : cases) {
        AIMemoryRecord record;
        record.grib = 0;
        record.targetGrib = 2;
        record.targetPosition = AIGribPosition(2);
        record.targetEnergy = AIGribEnergy(2);
        c.list->push_back(record);
        int n = 0;
        while (!c.list->empty() && n < 1000) {
            (m_Memory.*c.regress)();
            ++n;
        }
        EXPECT_EQ(n, c.forgottenAfter);
    }
}

TEST_F(AIPlanMemoryTest, ATurnLetGoDiscouragesTheGrib)
{
    EXPECT_FLOAT_EQ(m_Memory.SkippedTurnScale(), 1.0f);
    m_Memory.StoreSkippedTurn();
    m_Memory.RegressSkippedTurnMemory();
    EXPECT_NEAR(m_Memory.SkippedTurnScale(), 1.0f / (5.0f * 0.9f + 1.0f), 1e-6f);
    SetThinkingGrib(1);
    EXPECT_FLOAT_EQ(m_Memory.SkippedTurnScale(), 1.0f) << "another Grib";
}

TEST_F(AIPlanMemoryTest, TriedShotsSharpenLaterShots)
{
    const MemoryAttackPlan plan(2, 1);
    EXPECT_FLOAT_EQ(m_Memory.ImproveAccuracy(plan, 0.2f), 0.2f);
    m_Memory.StorePlanAttackMemory(plan);
    // Same place, same target, effect 1: m = 1, error / (1 x 1 + 1).
    EXPECT_FLOAT_EQ(m_Memory.ImproveAccuracy(plan, 0.2f), 0.1f);
    EXPECT_FLOAT_EQ(m_Memory.WeaponUseCount(plan), 1.0f);
    EXPECT_FLOAT_EQ(m_Memory.WeaponUseCount(MemoryAttackPlan(2, 3)), 0.0f);
    // Far from the remembered place: no match.
    AIGetThinkingGrib().plannedPosition = {1000.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(m_Memory.ImproveAccuracy(plan, 0.2f), 0.2f);
    // A radius of 0 from data matches nothing (no division by it).
    ZNGetGribAIParams(0)->m_MemoryImproveAccuracyMatchRadius = 0.0f;
    AIGetThinkingGrib().plannedPosition = AIGribPosition(0);
    EXPECT_FLOAT_EQ(m_Memory.ImproveAccuracy(plan, 0.2f), 0.2f);
}

} // namespace
