// The target list: enemies valued positive and friends negative (the thinking Grib too), the
// last Grib of a side weighted up, Gribs too far away left out, nearby Gribs of the other side
// moving a value, and the seed making one attack plan per target worth attacking.
#include "tests/code/brantle/ai/AIFixture.h"

#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNGameDataCache.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/match/TeamDataContainer.h"

#include <gtest/gtest.h>

namespace {

class AITargetListTest : public AIFixture
{
protected:
    void SetUp() override
    {
        AIFixture::SetUp();
        AIGetPlanFactories() = AIPlanFactories(); // the real target list
        SetThinkingGrib(0);
    }
    const AITargetEntry* Entry(int32_t grib) const
    {
        for (const AITargetEntry& t : AIGetTargets().targets)
            if (t.grib == grib)
                return &t;
        return nullptr;
    }
};

TEST_F(AITargetListTest, EnemiesArePositiveAndFriendsNegative)
{
    PopulateTargetList();
    ASSERT_EQ(AIGetTargets().targets.size(), 3u);
    EXPECT_EQ(AIGetTargets().thinkingGribTarget, 0);
    // Energy 100 x 0.04 + 1 = 5, plus the poison term 1: 6. Two friends against one enemy:
    // exchange ratio (1 / 2) ^ 0.5; the lone enemy is weighted by 2. The nearest friend stands 100
    // away: not near enough to shift the value, not far enough to count as miles away.
    const float ratio = 0.70710677f;
    EXPECT_NEAR(Entry(2)->value, 6.0f / ratio * 2.0f, 1e-3f);
    EXPECT_EQ(Entry(2)->name, "Enemy grib \"Grib2\"");
    EXPECT_LT(Entry(0)->value, 0.0f);
    EXPECT_EQ(Entry(1)->name, "Friendly grib \"Grib1\"");
    EXPECT_GT(AIGetTargets().averageTargetValue, 0.0f);
}

TEST_F(AITargetListTest, TooFarAwayIsNoTargetAndNearbyEnemiesShiftValues)
{
    ZNGetGribAIParams(0)->m_MaximumDistanceTargetConsidered = 150.0f;
    SetThinkingGrib(0);
    PopulateTargetList();
    EXPECT_EQ(Entry(2), nullptr) << "200 away";
    EXPECT_EQ(CountLog("Target Enemy grib \"Grib2\" is too far away to be considered.  Distance = 200.000000"), 1);

    // An enemy 50 from a friend lowers the friend's value and raises its own.
    ZNGetGribAIParams(0)->m_MaximumDistanceTargetConsidered = 100000.0f;
    ZNGetGribData(2)->m_Position = {150.0f, 10.0f, 0.0f};
    SetThinkingGrib(0);
    PopulateTargetList();
    ASSERT_NE(Entry(2), nullptr);
    const float far = 6.0f / 0.70710677f * 2.0f;
    EXPECT_GT(Entry(2)->value, far) << "friends nearby add to an enemy's value";
}

TEST_F(AITargetListTest, AnEnemyTeamTheComputerMayNotAttackGivesNoTargetAndItsFriendsStay)
{
    const int32_t enemyTeam = ZNGetGribData(2)->m_TeamIndex;
    ZNGetTeamData(enemyTeam)->m_DisableCPUAttack = true;
    PopulateTargetList();
    EXPECT_EQ(Entry(2), nullptr);
    EXPECT_EQ(CountLog("Target Enemy grib \"Grib2\" is on a team the computer players may not attack so removing "
                       "from target list"),
              1);
    ASSERT_NE(Entry(1), nullptr) << "the thinking team's own Gribs are still protected";
    EXPECT_LT(Entry(1)->value, 0.0f);

    // The thinking Grib's own team spared changes nothing for it.
    ZNGetTeamData(enemyTeam)->m_DisableCPUAttack = false;
    ZNGetTeamData(ZNGetGribData(0)->m_TeamIndex)->m_DisableCPUAttack = true;
    PopulateTargetList();
    ASSERT_NE(Entry(2), nullptr);
    EXPECT_GT(Entry(2)->value, 0.0f);
    EXPECT_EQ(AIGetTargets().targets.size(), 3u);
}

TEST_F(AITargetListTest, TheSeedAttacksEveryTargetWorthAttacking)
{
    int made = 0;
    static int* sMade = nullptr;
    sMade = &made;
    AIGetPlanFactories().makeAttack = [](int32_t target) -> CAIPlan* {
        ++*sMade;
        EXPECT_GT(AIGetTargets().targets[size_t(target)].value, 0.0f);
        TestPlan* plan = new TestPlan();
        plan->m_Possible = false;
        return plan;
    };
    StartNewThink();
    while (AIGetThinkState().thinkState != kAIThinkDone)
        AIThinkFrame();
    EXPECT_EQ(made, 1) << "one enemy";
    AIGetPlanFactories().makeAttack = nullptr;
}

} // namespace
