// The attack plans: the damage a shot scores against a target (kills, knocks, best misses), when
// a shot that cannot be made leaves a best-miss plan, the move-and-retreat plan spawning the
// families only for targets beyond 100, and the steps a shot queues.
#include "tests/code/brantle/ai/AIFixture.h"

#include "code/brantle/ai/AIPlanAttack.h"
#include "code/brantle/ai/AIPlanAttackWeapon.h"
#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

class AIPlanAttackTest : public AIFixture
{
protected:
    void SetUp() override
    {
        // Comes first because SetThinkingGrib works on what the base fixture has set up.
        AIFixture::SetUp();
        SetThinkingGrib(0);
        // The plan lists live in shared state, not in the fixture, so each test begins by emptying
        // them.
        AIGetThinkState().nextPlans.clear();
        AIGetThinkState().activePlans.clear();
    }
    // Every target has an energy of 100, and the kill rows and the cap on knock damage in the
    // score test depend on that number.
    static AITargetEntry AttackTestEntry(int32_t grib, float value, const XVector3& position, float exposure = 0.0f)
    {
        AITargetEntry entry;
        entry.name = "Target " + std::to_string(grib);
        entry.grib = grib;
        entry.value = value;
        entry.position = position;
        entry.energy = 100;
        entry.exposure = exposure;
        return entry;
    }
    // Makes a plan against target 0 from the planned position. The aim point keeps its default, so
    // a test that depends on it sets it afterwards. The weapon must be one that AIFindAttackWeapon
    // knows, because its row is dereferenced.
    static CAIPlanAttackWeapon AttackTestPlan(int32_t weapon)
    {
        CAIPlanAttack family;
        family.targetIndex = 0;
        family.plannedPosition = AIGetThinkingGrib().plannedPosition;
        return CAIPlanAttackWeapon(family, *AIFindAttackWeapon(weapon));
    }
    // Sets a whole-number data value, adding it when the bank has none of that name.
    void AttackTestInt(const char* name, int32_t value)
    {
        // Setting comes first and adding is the fallback, so loops can call this again and again
        // for the same name.
        if (ZNSetDataInt(name, value) != S_OK)
            AddInt(name, value);
    }
    std::vector<std::string> QueuedKinds() const
    {
        std::vector<std::string> kinds;
        for (const auto& action : AIGetThinkState().actionList)
            kinds.push_back(action->Describe());
        return kinds;
    }
};

// Each weapon's preference is its own field of the computer player's parameters, the super sheep
// and bubble trouble too; a weapon without a field weighs 1.
TEST_F(AIPlanAttackTest, EveryWeaponOfThePreferenceTableTakesItsOwnField)
{
    ZefPtr<AIParametersContainer> params(
        static_cast<AIParametersContainer*>(AIParametersContainer::sClass.CreateInstance()));
    // Four different values, none of them the 1 that a weapon without a field gets, so a mix-up
    // between fields shows in the result.
    params->m_PrefSheep = 0.25f;
    params->m_PrefSuperSheep = 0.5f;
    params->m_PrefBubbleTrouble = 2.5f;
    params->m_PrefRedbull = 0.75f;
    // The Grib's own parameters are swapped out for the test and put back at the end, before the
    // local record is released. The checks between are EXPECTs, so a failure does not skip putting
    // them back.
    AIParametersContainer* kept = AIGetThinkingGrib().aiParams;
    AIGetThinkingGrib().aiParams = params.Get();
    EXPECT_FLOAT_EQ(GetWeaponPreference(kWeaponSheep), 0.25f);
    EXPECT_FLOAT_EQ(GetWeaponPreference(kWeaponSuperSheep), 0.5f);
    EXPECT_FLOAT_EQ(GetWeaponPreference(kUtilityBubbleTrouble), 2.5f);
    EXPECT_FLOAT_EQ(GetWeaponPreference(kUtilityRedbull), 0.75f);
    EXPECT_FLOAT_EQ(GetWeaponPreference(kUtilityArmour), 1.0f);
    AIGetThinkingGrib().aiParams = kept;
}

TEST_F(AIPlanAttackTest, TargetScoreWeighsKillsKnocksAndBestMisses)
{
    // Energy 100, value 3, exposure 0.5; WeightingAttack 2 and WeightingKillTarget 200 by default.
    AIGetTargets().targets = {AttackTestEntry(2, 3.0f, {200, 10, 0}, 0.5f)};
    struct Case
    {
        float damage, knock;
        bool bestMiss;
        float expected;
    };
    // A knock joins the attack weight and adds damage by exposure and energy left. In the
    // small-knock row that is 10 + 0.1 * 0.5 * 90 = 14.5 and 2 + 0.1 = 2.1. With damage 40 and
    // knock 4 it would be 40 + 4 * 0.5 * 60 = 160, held to the energy of 100, times 2 + 4 = 6.
    const Case cases[] = {
        {150.0f, 4.0f, false, 200.0f * 2.0f * 3.0f}, // a kill counts the kill weight, no knock
        {100.0f, 0.0f, false, 200.0f * 2.0f * 3.0f}, // exactly the energy is a kill too
        {40.0f, 0.0f, false, 40.0f * 2.0f * 3.0f},   // no knock
        {40.0f, 4.0f, false, 100.0f * 6.0f * 3.0f},  // knocked into danger: damage up to the energy
        {10.0f, 0.1f, false, 14.5f * 2.1f * 3.0f},   // a small knock
        {40.0f, 4.0f, true, 40.0f * 2.0f * 3.0f},    // a best miss counts no knock
    };
    for (const Case& c : cases) {
        CAIPlanAttackWeapon plan = AttackTestPlan(kWeaponBazooka);
        plan.isBestMiss = c.bestMiss;
        EXPECT_NEAR(plan.TargetScore(0, c.knock, c.damage), c.expected, 0.01f) << c.damage << " " << c.knock;
    }
    CAIPlanAttackWeapon plan = AttackTestPlan(kWeaponBazooka);
    // The list holds a single target, so index 5 lies past its end.
    EXPECT_EQ(plan.TargetScore(5, 1.0f, 10.0f), 0.0f) << "an index that names no target scores nothing";
}

TEST_F(AIPlanAttackTest, AMissedShotLeavesABestMissUnlessItLandsCloseOrCannot)
{
    AIGetTargets().targets = {AttackTestEntry(2, 3.0f, {200, 10, 0})};
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    struct Case
    {
        int32_t weapon;
        float distance;
        bool bestMissAlready, indestructible, spawns;
    };
    // Each refused row changes one condition from a row that would spawn, so a failure points at a
    // single rule. The distances of 49 and 51 lie on either side of the limit of 50.
    const Case cases[] = {
        {kWeaponBazooka, 51.0f, false, false, true},
        {kWeaponBazooka, 49.0f, false, false, false}, // lands within 50 of the Grib
        {kWeaponBazooka, 51.0f, true, false, false},  // a best miss spawns no other
        {kWeaponShotgun, 51.0f, false, false, false}, // guns allow none
        {kWeaponGrenade, 51.0f, false, true, false},  // indestructible land
    };
    for (const Case& c : cases) {
        AIGetThinkState().activePlans.clear();
        // Written for every case, including the zeros, so a 1 from one row cannot leak into the
        // next.
        AttackTestInt("Land.Indestructable", c.indestructible ? 1 : 0);
        // The place where the missed shot landed comes from the shared shot context and not from
        // the plan, so it has to be set before the call.
        GetAIShotContext().CollisionPoint = planned + XVector3{c.distance, 0, 0};
        CAIPlanAttackWeapon plan = AttackTestPlan(c.weapon);
        plan.isBestMiss = c.bestMissAlready;
        // The argument says whether the shot was solved. A failed shot gives false in every row;
        // the best miss is a side effect that appears in activePlans.
        EXPECT_FALSE(plan.ConsiderBestMiss(false));
        ASSERT_EQ(AIGetThinkState().activePlans.size(), c.spawns ? 1u : 0u) << c.weapon << " " << c.distance;
        if (c.spawns) {
            const auto* copy = static_cast<const CAIPlanAttack*>(AIGetThinkState().activePlans.front().get());
            EXPECT_TRUE(copy->isBestMiss);
            // The copy aims at the spot the shot really hit, not at the target that was missed.
            EXPECT_EQ(copy->targetPoint.x, planned.x + c.distance);
            // The copy starts unscored, so it does not inherit the score of the plan it came from.
            EXPECT_EQ(copy->score, CAIPlan::kUnscored);
        }
    }
    CAIPlanAttackWeapon solved = AttackTestPlan(kWeaponBazooka);
    // A solved shot passes straight through as true.
    EXPECT_TRUE(solved.ConsiderBestMiss(true));
}

TEST_F(AIPlanAttackTest, TheMoveAndRetreatPlanSpawnsFamiliesOnlyForTargetsBeyond100)
{
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    // Only the second entry qualifies: the first is 99 away, just inside the limit of 100, and the
    // third is far enough but has a negative value.
    AIGetTargets().targets = {AttackTestEntry(2, 3.0f, planned + XVector3{99, 0, 0}),
                              AttackTestEntry(3, 2.0f, planned + XVector3{0, 0, 300}),
                              AttackTestEntry(1, -1.0f, planned + XVector3{300, 0, 0})};
    // The unique_ptr owns the plan that the factory returns; the cast pointer below only borrows
    // it.
    std::unique_ptr<CAIPlan> seed(AIMakeAttackWithMoveAndRetreat());
    auto* plan = static_cast<CAIPlanAttackWithMoveAndRetreat*>(seed.get());
    plan->score = 0.0f;
    plan->Evaluate();
    EXPECT_FLOAT_EQ(plan->score, 1.0f + 50000.0f) << "no target, no move search yet";
    // Set to another value first, so that the destroy result seen after Refine must come from
    // Refine itself.
    AIGetThinkState().refineDisposition = kAIRefineDefault;
    EXPECT_TRUE(plan->Refine());
    EXPECT_EQ(AIGetThinkState().refineDisposition, kAIRefineDestroy) << "no move-node grid: no pair";
    std::vector<std::string> names;
    for (const auto& spawned : AIGetThinkState().nextPlans) {
        names.push_back(spawned->GetClassName());
        const auto* attack = static_cast<const CAIPlanAttack*>(spawned.get());
        // The first plan spawned is the non-targetted one, so the index is checked from the second
        // on.
        if (names.size() > 1) {
            EXPECT_EQ(attack->targetIndex, 1);
        }
        // A tolerance of 0 asks for exactly 1, the value from before Refine changes the parent's
        // score.
        EXPECT_NEAR(attack->moveScore, 1.0f, 0.0f) << "copies are made before the pair's score is known";
    }
    const std::vector<std::string> expected = {"CAIPlanAttackWithMoveAndRetreatNonTargetted", "CAIPlanAttackProjectile",
                                               "CAIPlanAttackDirect", "CAIPlanAttackStrike", "CAIPlanAttackAnimal"};
    EXPECT_EQ(names, expected);
    // The parent's score drops to log(1.1), about 0.095, after the copies have been made.
    EXPECT_NEAR(plan->moveScore, std::log(1.1f), 1e-5f);
    EXPECT_EQ(plan->targetIndex, -1);
    EXPECT_EQ(plan->moveTries, 1);
    // Puts the counter at its limit by hand instead of running two more searches.
    plan->moveTries = 3;
    AIGetThinkState().nextPlans.clear();
    EXPECT_FALSE(plan->Refine()) << "three move searches are the most";
    EXPECT_TRUE(AIGetThinkState().nextPlans.empty());
}

TEST_F(AIPlanAttackTest, AShotQueuesItsStepsByItsFlags)
{
    AIGetTargets().targets = {AttackTestEntry(2, 3.0f, {200, 10, 0})};
    CAIPlanAttackWeapon bazooka = AttackTestPlan(kWeaponBazooka);
    // Equal parts in x and y point the shot 45 degrees upwards along x; the orientation and aim
    // angle steps are part of the expected queue.
    bazooka.launchVelocity = {0.3f, 0.3f, 0.0f};
    bazooka.QueueShot(0.0f, 500);
    const std::vector<std::string> plain = {"SendSomeInput",      "Delay",         "SetWeapon",
                                            "SetGribOrientation", "SetAimAngle",   "Delay",
                                            "SetLaunchVelocity",  "SetFireWeapon", "Delay"};
    EXPECT_EQ(QueuedKinds(), plain);
    // A missing path adds no step, just a log line, so the two messages are the only sign that
    // both paths were considered.
    EXPECT_EQ(CountLog("     No path before weapon to queue up"), 1);
    EXPECT_EQ(CountLog("     No path after weapon to queue up"), 1);

    // Weapons that do not end the turn: no retreat, a new think after the shot.
    AIGetThinkState().actionList.clear();
    AttackTestInt("AI.WeaponsDontEndTurn", 1);
    CAIPlanAttackWeapon grenade = AttackTestPlan(kWeaponGrenade);
    // The plan gets a real retreat path, so the lack of a retreat comes from the setting and not
    // from having nowhere to go.
    grenade.retreatPath = std::make_shared<AIPathAction>();
    grenade.retreatPath->AddMove({10, 10, 10}, kMoveWalkRethink);
    grenade.QueueShot(0.0f, 1);
    const std::vector<std::string> kinds = QueuedKinds();
    ASSERT_FALSE(kinds.empty());
    // With the turn still running after the shot, the queue ends by asking for a new decision.
    EXPECT_EQ(kinds.back(), "Rethink");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "SetWeaponFuse"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "SetMove "), 0);
    EXPECT_EQ(CountLog("     Not retreating as weapons don't end turn"), 1);
}

TEST_F(AIPlanAttackTest, FamiliesSpawnOnlyWeaponsTheGribMayUse)
{
    AIGetTargets().targets = {AttackTestEntry(2, 3.0f, {300, 10, 0})};
    CAIPlanAttack base;
    base.targetIndex = 0;
    base.targetPoint = {300, 10, 0};
    // Starts with an empty inventory; the two grenades are then switched on one by one, and
    // nothing else may appear.
    AIGetThinkState().weaponsAvailable.assign(AIThinkState::kWeaponIdCount, 0);
    CAIPlanAttackFamily none(base, kAttackFamilyProjectile);
    EXPECT_FALSE(none.Refine()) << "an empty inventory spawns nothing";
    AIGetThinkState().weaponsAvailable[size_t(kWeaponGrenade)] = 1;
    AIGetThinkState().weaponsAvailable[size_t(kWeaponClusterGrenade)] = 1;
    CAIPlanAttackFamily projectile(base, kAttackFamilyProjectile);
    EXPECT_TRUE(projectile.Refine());
    // Also shows that the refused family before it left nothing behind in the list.
    ASSERT_EQ(AIGetThinkState().nextPlans.size(), 2u);
    const auto* grenade = static_cast<const CAIPlanAttack*>(AIGetThinkState().nextPlans[0].get());
    const auto* cluster = static_cast<const CAIPlanAttack*>(AIGetThinkState().nextPlans[1].get());
    EXPECT_STREQ(grenade->GetClassName(), "CAIPlanAttackGrenade");
    EXPECT_EQ(grenade->flags, 0x14F);
    EXPECT_STREQ(cluster->GetClassName(), "CAIPlanAttackClusterGrenade");
    // The height above the target comes from the thinking Grib's parameters and is added to the
    // target's y of 10.
    EXPECT_FLOAT_EQ(cluster->targetPoint.y, 10.0f + AIThinkingParams().m_ClusterDistanceAboveTarget)
        << "the cluster grenade aims above its target";
    // After spawning its weapon plans the family has no further use, so Refine marks it for
    // destruction.
    EXPECT_EQ(AIGetThinkState().refineDisposition, kAIRefineDestroy);
}

} // namespace

namespace {

TEST_F(AIPlanAttackTest, CloseRangeWeaponsNeedExposureAndTimeToRetreat)
{
    AIGetTargets().targets = {AttackTestEntry(2, 3.0f, {300, 10, 0}, 0.6f)};
    CAIPlanAttack base;
    base.targetIndex = 0;
    base.targetPoint = {300, 10, 0};
    AIGetThinkState().weaponsAvailable.assign(AIThinkState::kWeaponIdCount, 1);
    struct Case
    {
        int32_t retreatTime;
        float exposure;
        std::vector<std::string> names;
    };
    // The rows sit right at the limits. A retreat time of 1999 ms is too short for the mine and
    // the dynamite plans, while 2000 is enough. The prod needs an exposure above 0.5: it appears
    // at 0.6 and is gone at exactly 0.5.
    const Case cases[] = {
        {1999, 0.6f, {"CAIPlanAttackBaseballBat", "CAIPlanAttackFirePunch", "CAIPlanAttackProd"}},
        {1999, 0.5f, {"CAIPlanAttackBaseballBat", "CAIPlanAttackFirePunch"}},
        {2000,
         0.5f,
         {"CAIPlanAttackBaseballBat", "CAIPlanAttackFirePunch", "CAIPlanAttackLandmine", "CAIPlanAttackDynamite",
          "CAIPlanAttackCheapDynamiteGrenade", "CAIPlanAttackCheapDynamiteClusterGrenade",
          "CAIPlanAttackCheapDynamiteBananaBomb"}},
    };
    for (const Case& c : cases) {
        AttackTestInt("DefaultRetreatTime", c.retreatTime);
        // Changed in the list itself, because the family finds its target there through the index.
        AIGetTargets().targets[0].exposure = c.exposure;
        // Names are collected from the whole list, so plans of the previous row must be gone.
        AIGetThinkState().nextPlans.clear();
        CAIPlanAttackFamily family(base, kAttackFamilyCloseRange);
        EXPECT_TRUE(family.Refine());
        std::vector<std::string> names;
        for (const auto& plan : AIGetThinkState().nextPlans)
            names.push_back(plan->GetClassName());
        EXPECT_EQ(names, c.names) << c.retreatTime << " " << c.exposure;
    }
}

TEST_F(AIPlanAttackTest, AGribAlreadyInReachSwingsWithoutMoving)
{
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    struct Case
    {
        float distance;
        bool possible;
    };
    // The bat reaches 40: 35 and 45 lie outside the window; without a path graph nothing moves.
    const Case cases[] = {{40.0f, true}, {36.0f, true}, {44.0f, true}, {35.0f, false}, {45.0f, false}};
    for (const Case& c : cases) {
        // The distance goes into both the target entry and the aim point below, since the helper
        // leaves the aim point unset.
        AIGetTargets().targets = {AttackTestEntry(2, 3.0f, planned + XVector3{c.distance, 0, 0})};
        CAIPlanAttackWeapon bat = AttackTestPlan(kWeaponBaseballBat);
        bat.targetPoint = planned + XVector3{c.distance, 0, 0};
        // An offset of 4 from the bat's reach still passes on either side, and an offset of 5 is
        // refused.
        EXPECT_EQ(bat.IsPossible(), c.possible) << c.distance;
        if (c.possible) {
            // Being in reach already, the Grib gets no path at all and swings from where it
            // stands.
            EXPECT_FALSE(bat.movePath);
            // The target lies along x, and equal x and y parts make the swing go 45 degrees
            // upwards towards it.
            EXPECT_FLOAT_EQ(bat.launchVelocity.x, 1.0f);
            EXPECT_FLOAT_EQ(bat.launchVelocity.y, 1.0f);
        }
    }
}

} // namespace
