// The strike and animal attack plans: the aerial weapons wait for the Gribpot's switch, the
// bombing run lies along the targets, the donkey counts its preferences twice, a queued strike
// carries its direction, and the super sheep flies only to a target far enough away.
#include "tests/code/brantle/ai/AIFixture.h"
#include "tests/code/brantle/ai/PathTestLand.h"

#include "code/brantle/ai/AIPlanAttack.h"
#include "code/brantle/ai/AIPlanAttackWeapon.h"
#include "code/brantle/ai/AIShotContext.h"
#include "code/brantle/ai/AITargetList.h"
#include "code/brantle/ai/AIThinkMachine.h"
#include "code/brantle/ai/AIThinkingGrib.h"
#include "code/brantle/ai/PathSearchGlobals.h"
#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/AIParametersContainer.h"
#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/JumpingPayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/data/world/GribPotContainer.h"
#include "code/brantle/rules/GribpotModes.h"
#include "code/brantle/rules/GribpotService.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Flat ground at y 0 for the drop checks.
void StrikeTestGroundSweep(const XVector3& start, const XVector3& velocity, const XVector3& acceleration,
                           uint32_t steps, float* hitTime, XVector3* point)
{
    // Samples the closed-form path at whole steps from 1 on, so the start itself is not tested. A
    // fall from y 300 with no vertical speed and an acceleration of -0.0005 first dips below 0 at
    // step 1096, at about y -0.3, and that point is returned without being moved up to the ground.
    // When no step hits, the time is steps + 1 and the point is the end of the path, which is how
    // a caller tells a miss from a hit on the last step.
    for (uint32_t i = 1; i <= steps; ++i) {
        const float t = float(i);
        const XVector3 p = start + velocity * t + acceleration * (0.5f * t * t);
        if (p.y < 0.0f) {
            *hitTime = t;
            *point = p;
            return;
        }
    }
    *hitTime = float(steps) + 1.0f;
    *point = start + velocity * float(steps) + acceleration * (0.5f * float(steps) * float(steps));
}

class AIPlanAttackStrikeTest : public AIFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to come first, because the lines below add records and values to
        // what it sets up.
        AIFixture::SetUp();
        SetThinkingGrib(0);
        // The think state is shared by all plans, so both lists are emptied before a test counts
        // what lands in them.
        AIGetThinkState().nextPlans.clear();
        AIGetThinkState().activePlans.clear();
        // Every weapon is in stock, so a family that spawns less is held back by some other rule.
        AIGetThinkState().weaponsAvailable.assign(AIThinkState::kWeaponIdCount, 1);
        // The three strikes get the same radius and damage. The donkey test relies on this when it
        // explains the difference between two scores by weights and preferences alone.
        for (const char* name : {"kWeaponAirstrike", "kWeaponDaredidoRodaze", "kWeaponSuperAirstrike"}) {
            auto* strike = AddStoredRecord<PayloadWeaponPropertiesContainer>(name);
            strike->m_GribDamageRadius = 30.0f;
            strike->m_GribDamageMagnitude = 30.0f;
        }
        m_Sheep = AddStoredRecord<JumpingPayloadWeaponPropertiesContainer>("kWeaponSheep");
        // The super sheep test expects this speed back as the length of the launch velocity.
        m_Sheep->m_SmallJumpHorizontalSpeed = 0.2f;
        // 0.1 a millisecond over 1000 ms makes a run of 100 units; five bombs share it, which puts
        // them 20 apart.
        AddFloat("Bomber.GroundSpeed", 0.1f);
        AddInt("Bomber.BlitzDuration", 1000);
        AddInt("Bomber.NumBombs", 5);
        AddFloat("Gravity", -0.0005f);
    }
    void TearDown() override
    {
        // The task is taken out of the manager while the pointer can still give its id, and before
        // the base fixture is torn down. Tests that create no Gribpot service leave the pointer
        // empty.
        if (m_Gribpot)
            m_Kernel.m_Manager->RemoveTask(m_Gribpot->GetTaskId());
        m_Gribpot = nullptr;
        // The search globals, the shot sweep and the reels outlive the fixture object, so they are
        // put back here; otherwise a grounded blimp or the flat-ground sweep would carry over into
        // the next test.
        GetPathSearchGlobals() = PathSearchGlobals{};
        SetAIShotSweep(nullptr);
        GetAppData()->GribpotReels[0] = GetAppData()->GribpotReels[1] = GetAppData()->GribpotReels[2] = 1;
        AIFixture::TearDown();
    }
    // The exposure is left at its default; a test that needs another value writes it into the
    // target list afterwards.
    static AITargetEntry StrikeTestEntry(int32_t grib, float value, const XVector3& position)
    {
        AITargetEntry entry;
        entry.name = "Target " + std::to_string(grib);
        entry.grib = grib;
        entry.value = value;
        entry.position = position;
        entry.energy = 100;
        return entry;
    }
    // Builds the plan straight from the weapon's table row, without going through a family's
    // Refine. The target list should be filled first, because the plan refers to target 0 by
    // index, and the weapon must have a row in the attack table, because the row is dereferenced.
    static CAIPlanAttackWeapon StrikeTestPlan(int32_t weapon, const XVector3& target)
    {
        CAIPlanAttack family;
        family.targetIndex = 0;
        family.targetPoint = target;
        family.plannedPosition = AIGetThinkingGrib().plannedPosition;
        const AIAttackWeaponRow* row = nullptr;
        int32_t count = 0;
        const AIAttackWeaponRow* rows = AIGetAttackWeapons(&count);
        // The row test in the loop condition stops the search at the first match.
        for (int32_t i = 0; i < count && row == nullptr; ++i)
            if (rows[i].weapon == weapon)
                row = &rows[i];
        return CAIPlanAttackWeapon(family, *row);
    }
    // Refines one family against target 0 and returns the class names in spawn order. Old plans
    // are cleared first, so the names belong to this family alone. The new plans stay in
    // nextPlans, where a caller can look at them further. The result of Refine is dropped because
    // an empty list is a valid outcome for some callers.
    static std::vector<std::string> SpawnedNames(int32_t family)
    {
        CAIPlanAttack base;
        base.targetIndex = 0;
        base.targetPoint = AIGetTargets().targets[0].position;
        AIGetThinkState().nextPlans.clear();
        CAIPlanAttackFamily plan(base, family);
        (void)plan.Refine();
        std::vector<std::string> names;
        for (const auto& spawned : AIGetThinkState().nextPlans)
            names.push_back(spawned->GetClassName());
        return names;
    }
    // Keeps the queue's order, so that tests can check which step comes last.
    static std::vector<std::string> QueuedKinds()
    {
        std::vector<std::string> kinds;
        for (const auto& action : AIGetThinkState().actionList)
            kinds.push_back(action->Describe());
        return kinds;
    }
    ZefPtr<GribpotService> m_Gribpot;
    JumpingPayloadWeaponPropertiesContainer* m_Sheep = nullptr;
};

TEST_F(AIPlanAttackStrikeTest, AerialWeaponsWaitForTheGribpotSwitch)
{
    AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, {300, 10, 0})};
    const std::vector<std::string> strikes = {"CAIPlanAttackAirstrike", "CAIPlanAttackDaredidoRodaze",
                                              "CAIPlanAttackSuperAirstrike", "CAIPlanAttackFatkins"};
    EXPECT_EQ(SpawnedNames(kAttackFamilyStrike), strikes);
    // The gas canister comes first and aims at the target itself; the others aim beside it.
    AIGetTargets().targets[0].exposure = 0.5f;
    std::vector<std::string> projectiles = SpawnedNames(kAttackFamilyProjectile);
    const std::vector<std::string> allProjectiles = {"CAIPlanAttackGasCanister",   "CAIPlanAttackBazooka",
                                                     "CAIPlanAttackGrenade",       "CAIPlanAttackRidoViriVavoziv",
                                                     "CAIPlanAttackBananaBomb",    "CAIPlanAttackPoisonArrow",
                                                     "CAIPlanAttackHomingMissile", "CAIPlanAttackClusterGrenade"};
    EXPECT_EQ(projectiles, allProjectiles);
    // This refers to the live list, which the next SpawnedNames call clears, so the aim points are
    // read before that.
    const auto& spawned = AIGetThinkState().nextPlans;
    // Stops the test here on a wrong count, since the next lines index into the list.
    ASSERT_EQ(spawned.size(), allProjectiles.size());
    EXPECT_EQ(static_cast<const CAIPlanAttack*>(spawned[0].get())->targetPoint, (XVector3{300, 10, 0}));
    EXPECT_NE(static_cast<const CAIPlanAttack*>(spawned[1].get())->targetPoint, (XVector3{300, 10, 0}));
    AIGetTargets().targets[0].exposure = 0.0f;
    const std::vector<std::string> animals = {"CAIPlanAttackSheep", "CAIPlanAttackSuperSheep", "CAIPlanAttackOldWoman",
                                              "CAIPlanAttackScouser", "CAIPlanAttackStarburst"};
    EXPECT_EQ(SpawnedNames(kAttackFamilyAnimal), animals);

    // The Gribpot mode that grounds the blimp grounds the strikes and the homing missile too.
    AddStoredRecord<GribPotContainer>("GribPot");
    // All three reels must show the mode before the broadcast that sets the modes up. The
    // assertion after the run makes sure the blimp really is grounded, so an empty strike family
    // cannot have passed for another reason.
    GetAppData()->GribpotReels[0] = GetAppData()->GribpotReels[1] = GetAppData()->GribpotReels[2] =
        kGribpotDisableBlimp;
    m_Gribpot = static_cast<GribpotService*>(GribpotService::sClass.CreateInstance());
    ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Gribpot.Get()), kNoTask);
    Broadcast("Gribpot.SetupModes");
    Run(20);
    ASSERT_FALSE(GribpotService::IsBlimpAvailable());
    EXPECT_TRUE(SpawnedNames(kAttackFamilyStrike).empty());
    projectiles = SpawnedNames(kAttackFamilyProjectile);
    EXPECT_EQ(std::count(projectiles.begin(), projectiles.end(), "CAIPlanAttackHomingMissile"), 0);
    // Only the homing missile drops out; the rest of the projectile family does not depend on the
    // blimp.
    EXPECT_FALSE(projectiles.empty());
}

TEST_F(AIPlanAttackStrikeTest, TheBombingRunLiesAlongTheTargets)
{
    struct Case
    {
        XVector3 second;
        float x, z;
    };
    // Five bombs 20 apart: a second target 40 along z turns the run to z; one beyond the run's
    // reach leaves it along x, the first direction tried.
    const Case cases[] = {{{300, 10, 40}, 0.0f, 1.0f}, {{300, 10, 400}, 1.0f, 0.0f}};
    // The second target is two bomb spacings away in the first case, so one run can cover both
    // targets. At 400 it lies far outside a run of 100 units, and turning towards it would gain
    // nothing.
    for (const Case& c : cases) {
        AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, {300, 10, 0}), StrikeTestEntry(3, 3.0f, c.second)};
        CAIPlanAttackWeapon strike = StrikeTestPlan(kWeaponAirstrike, {300, 10, 0});
        EXPECT_TRUE(strike.IsPossible()) << "a strike without a bomber's release point always drops";
        // The sign is ignored because a run flown in either direction covers the same line.
        EXPECT_NEAR(std::fabs(strike.strikeDirection.x), c.x, 1e-3f) << c.second.z;
        EXPECT_NEAR(std::fabs(strike.strikeDirection.z), c.z, 1e-3f) << c.second.z;
    }
    // Huge target lists and a bomb count beyond any bomber stay bounded.
    AIGetTargets().targets.assign(2000, StrikeTestEntry(2, 1.0f, {300, 10, 0}));
    (void)ZNSetDataInt("Bomber.NumBombs", 1000000000);
    // Reaching the end is the real check: without a bound, 2000 targets times 1,000,000,000 bombs
    // would be two trillion pairs for a single direction.
    CAIPlanAttackWeapon crowded = StrikeTestPlan(kWeaponAirstrike, {300, 10, 0});
    EXPECT_TRUE(crowded.IsPossible());
}

TEST_F(AIPlanAttackStrikeTest, ABomberDropsOnlyWhereItsBombsFallOnTheTarget)
{
    // The run flies at 300 over flat ground: a bomb released ahead of the target, as the wind-free
    // bomber leads it, falls on it; a bomb the wind carries is released overhead and falls past.
    SetAIShotSweep(StrikeTestGroundSweep);
    // The two heights add up to the 300 the run flies at.
    AddFloat("Land.MaxHeight", 200.0f);
    AddFloat("Bomber.ExtraHeight", 100.0f);
    AddFloat("Low.Gravity.Multiplier", 1.0f);
    ZefPtr<XDataResource> holder;
    // Fetches the record that SetUp stored under this name, so the flags set below apply to the
    // plans made in the loop.
    ASSERT_EQ(ZNGetDataResource("kWeaponAirstrike", &holder), S_OK);
    auto* airstrike = static_cast<PayloadWeaponPropertiesContainer*>(holder->GetContainer());
    // Marks the strike as dropped by a bomber, which brings in the release point and the fall
    // check; the previous test leaves it unset and its strikes are possible without one.
    airstrike->m_IsBomberWeapon = true;
    airstrike->m_IsAffectedByGravity = true;
    struct Case
    {
        bool wind, possible;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        airstrike->m_IsAffectedByWind = c.wind;
        // A refused drop adds its best miss to this shared list, so it must be empty before each
        // case is counted.
        AIGetThinkState().activePlans.clear();
        AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, {300, 0, 0})};
        CAIPlanAttackWeapon strike = StrikeTestPlan(kWeaponAirstrike, {300, 0, 0});
        EXPECT_EQ(strike.IsPossible(), c.possible) << c.wind;
        // A failed drop leaves a best miss that keeps its target (the strike sets it).
        ASSERT_EQ(AIGetThinkState().activePlans.size(), c.possible ? 0u : 1u);
        if (!c.possible) {
            const auto* copy = static_cast<const CAIPlanAttack*>(AIGetThinkState().activePlans[0].get());
            EXPECT_TRUE(copy->isBestMiss);
            EXPECT_EQ(copy->targetPoint, (XVector3{300, 0, 0}));
        }
    }
}

TEST_F(AIPlanAttackStrikeTest, TheDonkeyCountsItsPreferencesTwice)
{
    AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, {300, 10, 0})};
    CAIPlanAttackWeapon airstrike = StrikeTestPlan(kWeaponAirstrike, {300, 10, 0});
    CAIPlanAttackWeapon donkey = StrikeTestPlan(kWeaponDaredidoRodaze, {300, 10, 0});
    // Starting both at 0 leaves only what Evaluate itself contributes to be compared.
    airstrike.score = donkey.score = 0.0f;
    airstrike.Evaluate();
    donkey.Evaluate();
    // Were both scores 0, the comparison below would hold trivially with a tolerance of 0, so a
    // positive score is required first.
    ASSERT_GT(airstrike.score, 0.0f);
    const AIParametersContainer& p = AIThinkingParams();
    // Dividing by the airstrike's preference takes that factor out of its score; the donkey's
    // preference and the kill weight then go in. With equal preferences and a kill weight of 200,
    // the donkey scores 200 times as much. The tolerance scales with the airstrike's score.
    EXPECT_NEAR(donkey.score, airstrike.score * p.m_WeightingKillTarget * p.m_PrefDaredidoRodaze / p.m_PrefAirstrike,
                airstrike.score * 1e-4f);
}

TEST_F(AIPlanAttackStrikeTest, AQueuedStrikeCarriesItsDirectionAndWaitsForTheSuperBomber)
{
    AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, {300, 10, 0})};
    CAIPlanAttackWeapon strike = StrikeTestPlan(kWeaponSuperAirstrike, {300, 10, 0});
    strike.strikeDirection = {0, 0, 1};
    // Deliberately not zero, so that the zero length checked at the end proves QueueActions
    // cleared it; the direction travels in a step of its own.
    strike.launchVelocity = {1, 1, 1};
    strike.QueueActions();
    const std::vector<std::string> kinds = QueuedKinds();
    ASSERT_FALSE(kinds.empty());
    // The wait has to be the last step, after the weapon, target and direction have been dealt
    // with.
    EXPECT_EQ(kinds.back(), "WaitForSuperAirstrikeReady");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "SetStrikeDirection"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "SetStrikeTarget"), 1);
    EXPECT_EQ(strike.launchVelocity.LengthSquared(), 0.0f);
}

TEST_F(AIPlanAttackStrikeTest, TheSuperSheepFliesOnlyToATargetFarEnoughAway)
{
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    struct Case
    {
        float distance;
        bool possible;
    };
    const Case cases[] = {{199.0f, false}, {400.0f, true}};
    for (const Case& c : cases) {
        // Both shared lists are emptied for each case, otherwise steps or plans of an earlier case
        // would be counted here.
        AIGetThinkState().activePlans.clear();
        AIGetThinkState().actionList.clear();
        // Placing the target straight along z makes the expected launch simple: all of the speed
        // in z and none in y.
        const XVector3 target = planned + XVector3{0, 0, c.distance};
        AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, target)};
        CAIPlanAttackWeapon sheep = StrikeTestPlan(kWeaponSuperSheep, target);
        EXPECT_EQ(sheep.IsPossible(), c.possible) << c.distance;
        EXPECT_TRUE(AIGetThinkState().activePlans.empty()) << "too near is no miss";
        if (!c.possible)
            continue;
        // Level flight at the 0.2 that SetUp gave the sheep record.
        EXPECT_NEAR(sheep.launchVelocity.z, 0.2f, 1e-5f);
        EXPECT_NEAR(sheep.launchVelocity.y, 0.0f, 1e-6f);
        sheep.QueueActions();
        const std::vector<std::string> kinds = QueuedKinds();
        ASSERT_FALSE(kinds.empty());
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix and ignores whatever follows it in the text.
        EXPECT_EQ(kinds.back().rfind("SetMove", 0), 0u) << kinds.back();
    }
}

TEST_F(AIPlanAttackStrikeTest, ASheepTurnsRoundAtAWallHigherThanItsClimb)
{
    // Flat land 600 across; the sheep climbs 5 and walks 4 units a step, for 10 seconds at most.
    m_Sheep->m_BigJumpMinVerticalSpeed = 0.5f;
    // Distance is not what limits the sheep: 200 units at 4 a step take 50 steps, far fewer than
    // its lifetime allows.
    m_Sheep->m_LifeTime = 10000;
    m_Sheep->m_DetonatesOnFirePress = true;
    struct Case
    {
        float wall;
        bool reaches;
    };
    // A wall of 4 is below the climb of 5 and is walked over; one of 80 turns the sheep back
    // before it reaches the target.
    const Case cases[] = {{0.0f, true}, {4.0f, true}, {80.0f, false}};
    for (const Case& c : cases) {
        AISceneGraphService graph;
        PathTestLand land;
        // The wall is a strip from x 400 to 420 across the full depth, between the sheep at 300
        // and the target at 500, so there is no way round it.
        land.Ground = [&c](float x, float) { return x >= 400.0f && x <= 420.0f ? c.wall : 0.0f; };
        BuildTestGraph(&graph, &land, 600, 100, -10);
        GetPathSearchGlobals().Service = &graph;
        ZNGetGribData(0)->m_Position = {300, 0, 300};
        // Called again after the Grib is moved, so that planning starts from the new position and
        // not from the one set in SetUp.
        SetThinkingGrib(0);
        const XVector3 target = {500, 0, 300};
        AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, target)};
        CAIPlanAttackWeapon sheep = StrikeTestPlan(kWeaponSheep, target);
        EXPECT_EQ(sheep.IsPossible(), c.reaches) << c.wall;
        EXPECT_TRUE(AIGetThinkState().activePlans.empty()) << "a walk leaves no best miss";
        // The graph is local to this pass of the loop, so the global pointer has to be dropped
        // before the graph is destroyed.
        GetPathSearchGlobals().Service = nullptr;
    }
}

TEST_F(AIPlanAttackStrikeTest, TargetsOutOfReachAreRefusedQuietly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const XVector3 planned = AIGetThinkingGrib().plannedPosition;
    // Three kinds of bad number: a NaN, which makes every ordered comparison false and so can slip
    // through a plain range check; 1e30, whose square overflows a float to infinity; and the same
    // size straight down, with an ordinary distance along the ground.
    const XVector3 targets[] = {{nan, 0, 0}, {1e30f, 0, 0}, planned + XVector3{0, -1e30f, 300}};
    for (const XVector3& target : targets) {
        AIGetTargets().targets = {StrikeTestEntry(2, 3.0f, target)};
        for (int32_t weapon : {kWeaponSuperSheep, kWeaponSheep, kWeaponGasCanister, kWeaponStarburst}) {
            AIGetThinkState().activePlans.clear();
            CAIPlanAttackWeapon plan = StrikeTestPlan(weapon, target);
            EXPECT_FALSE(plan.IsPossible()) << weapon << " " << target.x;
            // The launch velocity must stay finite for the two targets with a finite x; the NaN
            // row is exempt from this check.
            EXPECT_TRUE(std::isfinite(plan.launchVelocity.LengthSquared()) || !std::isfinite(target.x));
        }
        CAIPlanAttackWeapon strike = StrikeTestPlan(kWeaponAirstrike, target);
        (void)strike.IsPossible();
        // Whether the strike is possible is left open here; what matters is that its direction
        // stays finite, even for the NaN target.
        EXPECT_TRUE(std::isfinite(strike.strikeDirection.LengthSquared()));
    }
}

} // namespace
