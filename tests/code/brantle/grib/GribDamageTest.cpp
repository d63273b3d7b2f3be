// Damage of the Gribs: explosions at a distance, the per-turn caps, applying the pending damage,
// poison, death and drowning.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/match/TeamDataContainer.h"
#include "code/brantle/data/shared/DamageImpulseMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/stats/ZNStatsSources.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "tests/code/brantle/grib/GribTestSupport.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Drives Gribs through damage and checks the energy, flags, pushes and messages that come out.
// Damage arrives by a direct TakeDamage call or as an explosion or impulse message, and gathers in
// a pool per slot and damage kind. The energy stays as it is until ApplyDamage takes the pending
// amount from it, so many tests look at the pool first and the energy afterwards. Records are
// changed through EditGrib and m_Edit, and the edit is ended before the Grib is asked to act on
// them. Tests that install a statistics, rule or camera object of their own set the global pointer
// back to null before that object leaves scope.
class GribDamage : public GribFixture
{
protected:
    // An explosion of the given Grib damage (radius 50, no push) at the point.
    void Explode(ZNGribLogicEntity* grib, const XVector3& at, float magnitude, int32_t damageKind = 0)
    {
        // The kind is the last argument, and the 50 is the radius that the distances in the tests
        // are measured against.
        ExplosionMessage explosion(at, at, {0, 1, 0}, magnitude, 0.0f, 50.0f, 0.0f, 0.0f, 1000, 0, damageKind);
        explosion.m_Id = Id("Explosion");
        EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&explosion)));
    }
};

// The distance counts from 10 units short of the Grib's position, so a blast at 30 has d = 20. The
// factor 36 / 50 equals 1.2 * (50 - 20) / 50, which reaches 1 at a sixth of the radius; from there
// inwards the damage is full.
TEST_F(GribDamage, AnExplosionHurtsByDistanceAndFullyWithinASixthOfItsRadius)
{
    ZNGribLogicEntity* grib = AddGrib(0, {0, 0, 0}, 0, false);
    Explode(grib, {30, 0, 0}, 40.0f); // d = 20: f = 36 / 50
    // 40 * 36 / 50 is 28.8, and the pool keeps whole points, so the fraction is dropped.
    EXPECT_EQ(Pool(0, 0), 28);
    EXPECT_EQ(Int("Turn.MaxDamage"), 0);
    Explode(grib, {18, 0, 0}, 40.0f); // d = 8 <= 50 / 6
    // The second blast adds its full 40 to the 28 already pooled; a pool sums the blows until it
    // is applied.
    EXPECT_EQ(Pool(0, 0), 68);
    EXPECT_EQ(Int("Turn.MaxDamage"), 1);
    EXPECT_EQ(Int("DamagedGrib.Id"), 0);
    EXPECT_EQ(Count("Grib.Damaged"), 2);
}

TEST_F(GribDamage, CappedKindsAddAtMostTheirCapPerTurn)
{
    ZNGribLogicEntity* grib = AddGrib(0, {0, 0, 0}, 0, false);
    grib->TakeDamage(60, 2);
    grib->TakeDamage(60, 2);
    // Two blows of 60 make 120, but kind 2 stops at 75: the second blow adds just the 15 that are
    // left.
    EXPECT_EQ(Pool(0, 2), 75);
    grib->TakeDamage(500, 1); // falls are not capped
    EXPECT_EQ(Pool(0, 1), 500);
    ASSERT_EQ(ZNSetDataInt("DoubleDamage", 1), S_OK);
    grib->TakeDamage(60, 3);
    grib->TakeDamage(60, 3);
    grib->TakeDamage(60, 3);
    // With DoubleDamage set the pool may reach 150, twice the 75 seen above. Three blows of 60 are
    // 180 even before any doubling, so the cap is certain to be met.
    EXPECT_EQ(Pool(0, 3), 150);
    // Nothing for an invulnerable Grib, nor damage of amount 0.
    EditGrib(0)->SetFlags(kGribInvulnerable);
    // The flag has to be in the record before the next blow, because TakeDamage reads the Grib's
    // state when it is called.
    m_Edit.EndEdit();
    grib->TakeDamage(10, 0);
    grib->TakeDamage(0, 0);
    EXPECT_EQ(Pool(0, 0), 0);
}

TEST_F(GribDamage, DamageIsReportedToTheRulesAsFriendlyOrEnemyForTheGoodShot)
{
    // Grib 0 (team 0) shot last; team 1 is another alliance.
    {
        GameDataWriteHandle teamEdit;
        ZNGetTeamDataForWrite(1, &teamEdit)->SetAlliedGroup(1);
    }
    // Friend or enemy is judged from the side of the Grib named here, not from who is hurt first.
    // Grib 1 shares team 0 with it, while Grib 2 is on team 1, which was just put in another
    // allied group.
    ASSERT_EQ(ZNSetDataInt("MostRecentlyActiveGrib", 0), S_OK);
    ZNGribLogicEntity* mate = AddGrib(1, {0, 0, 0}, 0, false);
    ZNGribLogicEntity* enemy = AddGrib(2, {50, 0, 0}, 1, false);
    enemy->TakeDamage(30, 0);
    mate->TakeDamage(12, 1);
    enemy->TakeDamage(7, kDamagePoison); // poison is not the shot's doing
    EXPECT_EQ(Count("GameLogic.EnemyDamage 30"), 1);
    EXPECT_EQ(Count("GameLogic.FriendlyDamage 12"), 1);
    EXPECT_EQ(Count("GameLogic.EnemyDamage 7"), 0);
    // Still 30 and not 37: the poison is left out of the turn's total as well as out of the
    // messages.
    EXPECT_EQ(Int("Turn.EnemyDamage"), 30);
    EXPECT_EQ(Int("Turn.FriendlyDamage"), 12);
}

// Poison is limited to the energy minus one. With a rate of 5 and an energy of 3 the pool gets 2,
// and applying it leaves 1, so the death queue hears nothing.
TEST_F(GribDamage, PoisonAloneNeverKills)
{
    ZNGribLogicEntity* grib = AddGrib(0, {0, 0, 0}, 0, false);
    {
        GribDataContainer* d = EditGrib(0);
        d->SetPoisonRate(5);
        d->SetEnergy(3);
        m_Edit.EndEdit();
    }
    SendToGrib(grib, "Grib.ApplyPoison");
    EXPECT_EQ(Pool(0, 6), 2);
    grib->ApplyDamage();
    EXPECT_EQ(Grib(0)->GetEnergy(), 1);
    EXPECT_EQ(Count("GameLogic.AddMeToDeathQueue " + std::to_string(grib->GetTaskId())), 0);
}

// Poison stops at one point of energy and leaves a Grib out of play alone: neither may heal it.
TEST_F(GribDamage, PoisonTakesNothingAtOnePointOfEnergyNorFromAGribOutOfPlay)
{
    ZNGribLogicEntity* weak = AddGrib(0, {0, 0, 0}, 0, false);
    ZNGribLogicEntity* gone = AddGrib(1, {40, 0, 0}, 0, false);
    {
        GribDataContainer* d = EditGrib(0);
        d->SetPoisonRate(5);
        d->SetEnergy(1);
        // The first edit is ended before m_Edit is used again for the other Grib.
        m_Edit.EndEdit();
        d = EditGrib(1);
        d->SetPoisonRate(5);
        // Energy 0 is the case where the limit of energy minus one would give -1. A negative
        // amount in the pool would raise the energy when applied, which is why the pool is checked
        // for exactly 0.
        d->SetEnergy(0);
        d->SetActive(false);
        m_Edit.EndEdit();
    }
    SendToGrib(weak, "Grib.ApplyPoison");
    SendToGrib(gone, "Grib.ApplyPoison");
    EXPECT_EQ(Pool(0, 6), 0);
    EXPECT_EQ(Pool(1, 6), 0);
    weak->ApplyDamage();
    EXPECT_EQ(Grib(0)->GetEnergy(), 1);
    EXPECT_EQ(Grib(1)->GetEnergy(), 0);
}

// Covers both sides of the boundary: 20 - 20 leaves 0 and kills, 21 - 20 leaves 1 and the Grib
// lives. The Grib does not die inside ApplyDamage; it is flagged as waiting and its task id goes
// to the death queue once.
TEST_F(GribDamage, DamageEqualToTheEnergyKillsAndQueuesTheGribForDeath)
{
    ZNGribLogicEntity* grib = AddGrib(0, {0, 0, 0}, 0, false);
    {
        GribDataContainer* d = EditGrib(0);
        d->SetEnergy(20);
        // Writing the pending total directly goes round TakeDamage, so caps and damage reports
        // play no part in the sum.
        d->SetDamagePending(20);
        m_Edit.EndEdit();
    }
    grib->ApplyDamage();
    EXPECT_EQ(Grib(0)->GetEnergy(), 0);
    EXPECT_NE(Grib(0)->GetFlags() & kGribWaitingToDie, 0u);
    EXPECT_EQ(Count("GameLogic.AddMeToDeathQueue " + std::to_string(grib->GetTaskId())), 1);
    // Waiting to die: further damage adds nothing.
    grib->TakeDamage(10, 0);
    EXPECT_EQ(Pool(0, 0), 0);

    ZNGribLogicEntity* other = AddGrib(1, {100, 0, 0}, 1, false);
    {
        GribDataContainer* d = EditGrib(1);
        d->SetEnergy(21);
        d->SetDamagePending(20);
        m_Edit.EndEdit();
    }
    other->ApplyDamage();
    EXPECT_EQ(Grib(1)->GetEnergy(), 1);
}

TEST_F(GribDamage, AGribBelowTheWaterLineDrownsFloatsAndIsRemoved)
{
    BuildGround();
    AddGrib(0, {0, 1, 0}, 0, false);
    // Lets the Grib settle on dry ground first, so the drowning can come from nothing but the
    // raised water.
    RunTicks(2);
    ASSERT_EQ(ZNSetDataFloat("Water.Level", 20.0f), S_OK);
    // One tick is enough to notice the water: the state change and both messages are expected
    // within it.
    RunTicks(1);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_DrownFloat);
    EXPECT_EQ(Count("Grib.Drowning 0"), 1);
    EXPECT_EQ(Count("Grib.WaterDeath 0"), 1);
    // Long enough for the floating to end. The count of exactly one also shows that the removal is
    // not repeated on later ticks.
    RunTicks(800);
    EXPECT_EQ(Count("ZNGribManager.UnspawnGrib 0"), 1);
    EXPECT_EQ(Count("Gravestone.Create"), 0);
}

// The statistics asked, when a Grib starts to drown, whether a bat's blow put it in the water.
class DrowningStats : public ZNStatsSources
{
public:
    int32_t RecordShot() override { return kStatsNoUpdate; }
    int32_t RecordDamage(int32_t, int32_t, TaskId) override { return kStatsNoUpdate; }
    int32_t RecordDeath(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordTurnTime(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordBatIntoWater(int32_t grib) override
    {
        // Keeps every call, repeats included, so that a second offer for the same drowning would
        // show up as a second entry.
        m_Drowned.push_back(grib);
        return kStatsUpdateSent;
    }
    void SetKillCreditSuspended(bool) override {}
    int32_t RecordCrate(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordLandmine() override { return kStatsNoUpdate; }
    int32_t RecordBarrel() override { return kStatsNoUpdate; }
    int32_t RecordSkipGo(int32_t) override { return kStatsNoUpdate; }
    int32_t RecordJetpackFuel(int32_t, int32_t, int32_t) override { return kStatsNoUpdate; }

    std::vector<int32_t> m_Drowned;
};

TEST_F(GribDamage, AGribThatStartsToDrownIsOfferedToTheBatsCountOnce)
{
    DrowningStats stats;
    ZNSetStatsSources(&stats);
    BuildGround();
    AddGrib(0, {0, 1, 0}, 0, false);
    RunTicks(2);
    EXPECT_TRUE(stats.m_Drowned.empty());
    ASSERT_EQ(ZNSetDataFloat("Water.Level", 20.0f), S_OK);
    // The Grib is under water for many of these ticks, yet the list must hold slot 0 once: the
    // offer belongs to the start of the drowning, not to the state.
    RunTicks(20);
    ZNSetStatsSources(nullptr);
    EXPECT_EQ(stats.m_Drowned, std::vector<int32_t>{0});
}

// A blow delivered straight to the Grib: the damage is pooled as kind 0 (applied at the turn's end),
// the push follows the direction unless the Grib is pinned; armour halves all but melee pushes; a
// shielded Grib (in a bubble, or held by an override that ignores blows) takes nothing.
TEST_F(GribDamage, ADamageImpulseHurtsAndPushesAsTheGribsFlagsSay)
{
    struct ImpulseCase
    {
        const char* Name;
        uint32_t Flags;
        uint32_t Override;
        float Magnitude;
        int32_t Kind;
        int32_t Pooled;
        float PushX;
    };
    const ImpulseCase cases[] = {
        {"plain", 0, 0, 0.5f, 0, 25, 0.5f},
        {"armoured", kGribArmourCollected, 0, 0.5f, 0, 25, 0.25f},
        {"armoured, melee", kGribArmourCollected, 0, 0.5f, 5, 25, 0.5f},
        {"pinned", kGribPinned, 0, 0.5f, 0, 25, 0.0f},
        {"pinned and nailed", kGribPinned | kGribNailed, 0, 0.5f, 0, 25, 0.0f},
        {"no push", 0, 0, 0.0f, 0, 25, 0.0f},
        {"in a bubble", kGribInBubble, 0, 0.5f, 0, 0, 0.0f},
        {"blows ignored", 0, 0x20, 0.5f, 0, 0, 0.0f},
    };
    int32_t slot = 0;
    for (const ImpulseCase& c : cases) {
        // The Gribs hang 50 apart, high up, and no ticks are run, so neither gravity nor the
        // ground can alter the velocity that is read back.
        ZNGribLogicEntity* grib = AddGrib(slot, {float(slot) * 50.0f, 500.0f, 0.0f}, 0, false);
        {
            GribDataContainer* d = EditGrib(slot);
            d->SetFlags(c.Flags);
            d->SetPhysicsOverride(c.Override);
            // Starting from zero makes the velocity afterwards equal to the push alone, for
            // example 0.5 plain and 0.25 with armour.
            d->SetVelocity({0, 0, 0});
            m_Edit.EndEdit();
        }
        DamageImpulseMessage blow(Id("Damage.Impulse"), 25, {1, 0, 0}, c.Magnitude, {-10, 500, 0}, 0, true, 0, c.Kind);
        EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&blow))) << c.Name;
        EXPECT_EQ(Pool(slot, 0), c.Pooled) << c.Name;
        EXPECT_FLOAT_EQ(Grib(slot)->GetVelocity().x, c.PushX) << c.Name;
        grib->ApplyDamage();
        // Armour and pinning change the push but not the damage: those cases still fall from 100
        // to 75, while the two shielded ones stay at 100.
        EXPECT_EQ(Grib(slot)->GetEnergy(), 100 - c.Pooled) << c.Name;
        ++slot;
    }
}

// The rule service's bubbles as the Grib asks about them: one bubble around the origin holds slot 0.
class OneBubble : public ZNRuleServiceView
{
public:
    TaskId GetRuleServiceTask() override { return kNoTask; }
    bool BubbleOfGribHolds(int32_t slot, const XVector3& point) override
    {
        // Compares squares to spare a root: a source at 10 gives 100, below 900 and inside; one at
        // 40 gives 1600 and is outside.
        return slot == 0 && point.LengthSquared() < 30.0f * 30.0f;
    }
};

// A blow is let through when its source lies in the same bubble as the Grib. Without a rule
// service nobody can confirm that, so the bubble shields even against a source at 10.
TEST_F(GribDamage, ABubbleShieldsItsGribFromBlowsOutsideItButNotFromWithin)
{
    struct Case
    {
        const char* Name;
        bool WithRules;
        XVector3 Source;
        bool Hurt;
    };
    const Case cases[] = {
        {"from within its bubble", true, {10, 0, 0}, true},
        {"from outside its bubble", true, {40, 0, 0}, false},
        {"without a rule service", false, {10, 0, 0}, false},
    };
    OneBubble rules;
    ZNGribLogicEntity* grib = AddGrib(0, {0, 0, 0}, 0, false);
    EditGrib(0)->SetFlags(kGribInBubble);
    m_Edit.EndEdit();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ZNSetRuleServiceView(c.WithRules ? &rules : nullptr);
        // One Grib serves all the cases and its pools keep growing, so each check compares with
        // the value just before the blow.
        const int32_t before = Pool(0, 0);
        // From 40 away d is 30, still within the radius of 50, so an unchanged pool is the
        // bubble's doing and not the distance's.
        Explode(grib, c.Source, 40.0f);
        EXPECT_EQ(Pool(0, 0) > before, c.Hurt) << "explosion";
        const int32_t afterBlast = Pool(0, 0);
        // No push, so the Grib stays at the origin and the distances hold for the next case.
        DamageImpulseMessage blow(Id("Damage.Impulse"), 5, {1, 0, 0}, 0.0f, c.Source, 0, true, 0, 0);
        EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&blow)));
        EXPECT_EQ(Pool(0, 0) > afterBlast, c.Hurt) << "blow";
    }
    ZNSetRuleServiceView(nullptr);
}

// These names normally come with a value, but SendToGrib sends none here. The handler must tell
// the kind of record before reading its fields; acting on the name alone could poison, kill or
// remove the Grib.
TEST_F(GribDamage, RecordsOfTheWrongKindAreIgnored)
{
    ZNGribLogicEntity* grib = AddGrib(0, {0, 0, 0}, 0, true);
    // Bare records under names that carry values: nothing is read past them.
    for (const char* name :
         {"Grib.Poison", "Grib.KillNow", "Grib.Vapourize", "Grib.OverridePhysics", "Input.MoveX", "Input.AimMouse",
          "AI.IssueGribCommand", "Explosion", "Armour.Collected", "Damage.Impulse"})
        SendToGrib(grib, name);
    EXPECT_EQ(Grib(0)->GetPoisonRate(), 0u);
    EXPECT_EQ(Grib(0)->GetEnergy(), 100);
    EXPECT_TRUE(Grib(0)->GetActive());
}

TEST_F(GribDamage, BlowsWithExtremeNumbersHurtWithinBoundsAndPushNowhereStrange)
{
    BuildGround();
    ZNGribLogicEntity* grib = AddGrib(0, {0, 1, 0}, 0, false);
    RunTicks(1);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const float v : {inf, -inf, nan, 3.0e38f, -3.0e38f}) {
        // Push, radius and the other numbers are extreme together, and the damage kind is far
        // beyond the kinds used elsewhere, so it must not be used as an index unchecked.
        ExplosionMessage explosion({5, 1, 0}, {5, 1, 0}, {0, 1, 0}, v, v, v, v, v, 1000, 99, 12345);
        explosion.m_Id = Id("Explosion");
        EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&explosion)));
        // A bad velocity reaches the position only when the physics moves the Grib, so ticks must
        // run before the position is read.
        RunTicks(2);
        const XVector3 p = Grib(0)->GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << v;
        for (int k = 0; k < kDamageKindCount; ++k)
            EXPECT_GE(Pool(0, k), 0) << v;
    }
    const float big = std::numeric_limits<float>::max();
    // The last direction is made of finite numbers, but its squared length overflows to infinity,
    // so testing the components alone would not catch it.
    for (const XVector3& dir : {XVector3{nan, 0, 0}, XVector3{0, inf, 0}, XVector3{big, big, big}}) {
        DamageImpulseMessage blow(Id("Damage.Impulse"), INT32_MIN, dir, inf, dir, 0, true, 0, 0);
        EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&blow)));
        RunTicks(2);
        const XVector3 p = Grib(0)->GetPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
    EXPECT_GE(Pool(0, 0), 0) << "a negative blow heals nothing";
    grib->ApplyDamage();
    // A negative amount that slipped into a pool would show here as energy above the starting 100.
    EXPECT_LE(Grib(0)->GetEnergy(), 100);
}

TEST_F(GribDamage, ADyingGribAsksForItsTeamsGraveStoneWhereItFell)
{
    BuildGround();
    ZNGribLogicEntity* grib = AddGrib(2, {10, 1, 5}, 1, false);
    RunTicks(2);
    {
        GameDataWriteHandle teamEdit;
        TeamDataContainer* team = ZNGetTeamDataForWrite(1, &teamEdit);
        ASSERT_NE(team, nullptr);
        team->SetGraveIndex(7);
        // The team edit is ended before the Grib's record is opened for its own edit.
        teamEdit.EndEdit();
        GribDataContainer* d = EditGrib(2);
        d->SetOrientation({0.1f, 1.25f, 0.2f});
        m_Edit.EndEdit();
    }
    SendToGrib(grib, "Grib.TimeToDie");
    // Dying takes time, and the stone is asked for somewhere along the way, so the ticks must
    // cover the whole of it.
    RunTicks(160);
    ASSERT_EQ(m_Graves.size(), 1u);
    const GravestoneMessage& stone = m_Graves[0];
    EXPECT_EQ(stone.m_Style, 7);
    EXPECT_EQ(stone.m_Value, 2);
    EXPECT_FLOAT_EQ(stone.m_Position.x, Grib(2)->GetPosition().x);
    // The stone is asked for 20 units above the Grib, and it keeps just the turn about the
    // vertical axis: of {0.1, 1.25, 0.2} the tilts become 0, so it stands upright.
    EXPECT_FLOAT_EQ(stone.m_Position.y, Grib(2)->GetPosition().y + 20.0f);
    EXPECT_EQ(stone.m_Orientation.x, 0.0f);
    EXPECT_FLOAT_EQ(stone.m_Orientation.y, 1.25f);
    EXPECT_EQ(stone.m_Orientation.z, 0.0f);
}

// Vaporising takes effect inside HandleMessage: with no tick run, the Grib is already inactive and
// its removal requested, without the land death or the stone.
TEST_F(GribDamage, AVaporisedGribLeavesNoGravestone)
{
    ZNGribLogicEntity* grib = AddGrib(3, {0, 0, 0}, 0, false);
    TwoIntMessage vapourize(Id("Grib.Vapourize"), 3, 0);
    EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&vapourize)));
    EXPECT_FALSE(Grib(3)->GetActive());
    EXPECT_EQ(Count("ZNGribManager.UnspawnGrib 3"), 1);
    EXPECT_EQ(Count("Gravestone.Create"), 0);
    EXPECT_EQ(Count("Grib.LandDeath 3"), 0);
}

} // namespace

namespace {

// Which Grib the cameras were asked to follow.
class FollowingCameras : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return -1; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    // Remembers the slots in the order asked, so a wrong Grib or a repeated request would both
    // show.
    void TrackFlyingGrib(int32_t slot) override { m_Followed.push_back(slot); }
    std::vector<int32_t> m_Followed;
};

} // namespace

// The cameras go to a Grib that shows damage taken (not poison alone, which shows no blow) and to
// one that starts to die.
TEST_F(GribDamage, TheCamerasFollowAGribThatShowsDamageOrDies)
{
    FollowingCameras cameras;
    ZNSetCameraDirector(&cameras);
    ZNGribLogicEntity* hurt = AddGrib(1, {0, 0, 0}, 0, false);
    ZNGribLogicEntity* sick = AddGrib(2, {50, 0, 0}, 1, false);
    hurt->TakeDamage(12, 0);
    hurt->ApplyDamage();
    EXPECT_EQ(cameras.m_Followed, std::vector<int32_t>{1});
    // Emptied so that the next check sees requests caused by the poisoned Grib alone.
    cameras.m_Followed.clear();
    sick->TakeDamage(5, kDamagePoison);
    sick->ApplyDamage();
    EXPECT_TRUE(cameras.m_Followed.empty());
    // The request comes while the message is handled, before any tick, and it reaches a Grib whose
    // poison drew no camera.
    SendToGrib(sick, "Grib.TimeToDie");
    EXPECT_EQ(cameras.m_Followed, std::vector<int32_t>{2});
    ZNSetCameraDirector(nullptr);
}
