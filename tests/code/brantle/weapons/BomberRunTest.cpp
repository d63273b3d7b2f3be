// The airstrike run: where it starts, which flight animations it flies, when it drops its bombs
// and when it ends; the bombs it drops and the moving-object count it holds meanwhile.
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/weapons/PayloadWeaponPropertiesContainer.h"
#include "code/brantle/weapons/BomberLogicEntity.h"
#include "code/brantle/weapons/PayloadLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <vector>

namespace {

class BomberRunTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        // The three records are alike, so whatever differs between runs of these weapons comes
        // from the weapon's name. A life time of -1 adds nothing to the run's length, which is
        // then that of its two clips.
        for (const char* name : {"kWeaponAirstrike", "kWeaponFatkins", "kWeaponDoctorsStrike"}) {
            auto* record = AddWeapon<PayloadWeaponPropertiesContainer>(name);
            record->SetIsBomberWeapon(true);
            record->SetIsAffectedByGravity(true);
            record->SetLifeTime(-1);
        }
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        const float direction[3] = {1.0f, 0.0f, 0.0f}, up[3] = {0.0f, 1.0f, 0.0f};
        const float target[3] = {100.0f, 10.0f, 50.0f};
        for (const auto& [name, value] : {std::pair{"Airstrike.Direction", direction},
                                          {"Airstrike.UpVector", up},
                                          {"Airstrike.TargetPoint", target},
                                          {"Bomber.Direction", zero}})
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        // Land height and extra height give a flight height of 100 + 150 = 250. The ground speed
        // is in units per millisecond, so a blitz of 1000 ms covers 400 units.
        for (const auto& [name, value] : {std::pair{"Bomber.GroundSpeed", 0.4f},
                                          {"Bomber.ExtraHeight", 150.0f},
                                          {"Land.MaxHeight", 100.0f},
                                          {"Gravity.Slow", -0.00025f}})
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        for (const auto& [name, value] : {std::pair{"Bomber.BlitzDuration", 1000u},
                                          {"Bomber.NumBombs", 5u},
                                          {"Bomber.Begin.AnimIndex", 0u},
                                          {"Bomber.End.AnimIndex", 0u},
                                          {"Bomber.Mesh", 0u}})
            ASSERT_EQ(m_Manager->AddResource(XString(name), value, kMatchSection, 0), S_OK) << name;
        Pass(1000);
    }

    // A setter called on the record before Fly changes the run that follows. The cast fits only
    // names added as payload weapons, as SetUp does for its three.
    PayloadWeaponPropertiesContainer* Record(const char* name)
    {
        return static_cast<PayloadWeaponPropertiesContainer*>(StoredRecord(name));
    }
    uint32_t Uint(const char* name)
    {
        uint32_t value = 0;
        EXPECT_EQ(ZNGetDataBool(name, &value), S_OK) << name;
        return value;
    }
    TaskId Fly(const char* weapon)
    {
        m_Bomber = static_cast<BomberLogicEntity*>(BomberLogicEntity::sClass.CreateInstance());
        m_Bomber->SetWeaponName(weapon);
        return AddTask(m_Bomber.Get());
    }
    // The payloads the run has dropped so far, oldest first.
    std::vector<PayloadLogicEntity*> Bombs() const { return TasksOf<PayloadLogicEntity>(); }

    // This reference outlives the task: tests still read the run's registration after the task
    // manager has let it go.
    ZefPtr<BomberLogicEntity> m_Bomber;
};

TEST_F(BomberRunTest, ThreeRunsInARowFlyTheNextAnimationsAndTheFatkinsAlwaysItsOwnEnd)
{
    struct Case
    {
        const char* Weapon;
        uint32_t Begin, End;
    };
    // The order matters, since each run steps on from the indices the one before stored. Begin
    // goes 1, 2, 0 and round again; end goes 1, 2, 3, the Fatkins sets 4, and the next airstrike
    // wraps from 4 to 0.
    const Case cases[] = {{"kWeaponAirstrike", 1, 1}, {"kWeaponAirstrike", 2, 2}, {"kWeaponAirstrike", 0, 3},
                          {"kWeaponFatkins", 1, 4},   {"kWeaponAirstrike", 2, 0}, {"kWeaponFatkins", 0, 4}};
    for (const Case& c : cases) {
        const TaskId id = Fly(c.Weapon);
        EXPECT_EQ(Uint("Bomber.Begin.AnimIndex"), c.Begin) << c.Weapon;
        EXPECT_EQ(Uint("Bomber.End.AnimIndex"), c.End) << c.Weapon;
        const uint32_t length = BomberLogicEntity::GetAnimDuration(BomberLogicEntity::BeginClip(c.Begin)) +
                                BomberLogicEntity::GetAnimDuration(BomberLogicEntity::EndClip(c.End));
        EXPECT_EQ(m_Bomber->GetCompletionTime(), m_Time + length);
        // Removing the run leaves the stored indices alone, and the next case builds on them.
        RemoveWeaponTask(id);
    }
    EXPECT_STREQ(BomberLogicEntity::EndClip(4), "bombrun_end5");
    EXPECT_EQ(BomberLogicEntity::GetAnimDuration("bombrun_end5"), 10409u);
    EXPECT_EQ(BomberLogicEntity::GetAnimDuration("bombrun_start4"), 4000u);
    EXPECT_EQ(BomberLogicEntity::GetAnimDuration("bombrun_end6"), 6250u);
    EXPECT_EQ(BomberLogicEntity::GetAnimDuration("nonsense"), 0u);
}

TEST_F(BomberRunTest, DropStartLeadsTheTargetByTheTruncatedFallTime)
{
    struct Case
    {
        bool Wind, LowGravity;
        // Lead is in units: the fall time in whole milliseconds times the ground speed of 0.4. In
        // the first case 979 x 0.4 = 391.6, so the start lies at z = 50 - 391.6 = -341.6.
        float TargetY, Gravity, Lead;
    };
    // Height 250: 240 units of fall at -0.0005 take sqrt(960000) = 979.79.. ms, truncated to 979.
    const Case cases[] = {
        {false, false, 10.0f, -0.0005f, 979.0f * 0.4f},
        {false, true, 10.0f, -0.0005f, 1385.0f * 0.4f}, // the slow gravity: sqrt(1920000) = 1385.6
        {true, false, 10.0f, -0.0005f, 0.0f},           // wind-driven bombs fall from straight above
        {false, false, 400.0f, -0.0005f, 0.0f},         // a target above the run: no lead, no NaN
        {false, false, 10.0f, 0.0f, 0.0f},              // no gravity: no lead
    };
    for (const Case& c : cases) {
        SetFloat("Gravity", c.Gravity);
        // Both flags are written in every case, because the record is shared and a true would
        // carry over to the next one.
        Record("kWeaponAirstrike")->SetIsAffectedByWind(c.Wind);
        Record("kWeaponAirstrike")->SetIsLowGravity(c.LowGravity);
        // The direction passed in has length 2, yet the expected lead is that of a unit vector, so
        // its length must not scale the result.
        const XVector3 start = BomberLogicEntity::ComputeDropStart(Record("kWeaponAirstrike"),
                                                                   {100.0f, c.TargetY, 50.0f}, {0.0f, 0.0f, 2.0f});
        EXPECT_FLOAT_EQ(start.x, 100.0f);
        EXPECT_FLOAT_EQ(start.y, 250.0f);
        EXPECT_NEAR(start.z, 50.0f - c.Lead, 1e-3f) << c.TargetY << " " << c.Wind;
        // With the target at 400 the fall would be 250 - 400 = -150, a negative number under the
        // root.
        EXPECT_FALSE(std::isnan(start.z));
    }
}

struct DropCase
{
    uint32_t Bombs;
    bool Wind;
};

class BomberDrops : public BomberRunTest, public ::testing::WithParamInterface<DropCase>
{
};

TEST_P(BomberDrops, BombsFallSpreadOverTheBlitzAtEvenSteps)
{
    const DropCase c = GetParam();
    {
        // The record's count goes before the 5 stored in Bomber.NumBombs: the case with one bomb
        // must drop just one.
        Record("kWeaponAirstrike")->SetNumStrikeBombs(c.Bombs);
        Record("kWeaponAirstrike")->SetIsAffectedByWind(c.Wind);
        const TaskId id = Fly("kWeaponAirstrike");
        EXPECT_EQ(Count("Acting.Trigger 25 127"), 1);
        ClearHeard();
        // The cursor looks along +x with up +y: the run flies across, along (1,0,0) x (0,1,0) = +z.
        const XVector3 direction = m_Bomber->GetFlightDirection();
        EXPECT_FLOAT_EQ(direction.z, 1.0f);
        const XVector3 computed =
            BomberLogicEntity::ComputeDropStart(Record("kWeaponAirstrike"), {100.0f, 10.0f, 50.0f}, direction);
        // With several bombs the run starts half the blitz's path before the computed point: 1000
        // x 0.4 / 2 = 200 units. For wind-driven bombs the computed z is 50, so the start is at
        // -150. A single bomb gets no such shift.
        const float spread = c.Bombs > 1 ? 1000.0f * 0.4f / 2.0f : 0.0f;
        EXPECT_FLOAT_EQ(m_Bomber->GetStartPoint().z, computed.z - spread);
        const uint32_t first = m_Bomber->GetFirstDropTime();
        EXPECT_EQ(first, m_Time + BomberLogicEntity::GetAnimDuration(BomberLogicEntity::BeginClip(1)));
        RunUntil(first - 10);
        EXPECT_TRUE(Bombs().empty());
        // With five bombs the last leaves 4 x 200 = 800 ms after the first, so waiting out the
        // blitz of 1000 ms covers them all.
        RunUntil(first + 1000);
        const std::vector<PayloadLogicEntity*> bombs = Bombs();
        ASSERT_EQ(bombs.size(), c.Bombs);
        for (uint32_t i = 0; i < c.Bombs; ++i) {
            // Each bomb leaves where the plane is when it drops it (the first within one 10 ms
            // pass of the first drop time), 200 ms of flight after the one before.
            const XVector3 at = bombs[i]->GetPosition(first + 200 * i);
            const XVector3 firstAt = bombs[0]->GetPosition(first);
            EXPECT_NEAR(firstAt.z, m_Bomber->GetStartPoint().z, 0.4f * 10.0f + 1e-3f);
            // Measured from the first bomb and not from the start point, so the first one's
            // lateness drops out: each bomb lies 80 units after the one before, the fifth at 320.
            EXPECT_NEAR(at.z - firstAt.z, 0.4f * 200.0f * float(i), 1e-3f) << i;
            EXPECT_FLOAT_EQ(at.y, 250.0f);
            // Wind-driven bombs have no speed along the flight, but the direction they store is
            // still the run's, so the check below is the same for both kinds.
            EXPECT_FLOAT_EQ(bombs[i]->GetVelocity(first + 200 * i).z, c.Wind ? 0.0f : 0.4f) << i;
            EXPECT_FLOAT_EQ(bombs[i]->GetStoredDirection().z, 1.0f);
        }
        for (PayloadLogicEntity* bomb : Bombs())
            RemoveWeaponTask(bomb->GetTaskId());
        // The run ends by itself, so no message of it is left for the next.
        RunUntil(m_Bomber->GetCompletionTime() + 20, 20);
        EXPECT_EQ(ZefGetTaskManager()->GetTask(id), nullptr);
        SetInt("Bomber.Begin.AnimIndex", 0);
    }
}

// Five over a second at 200 ms steps; one at the computed point; wind-driven ones without speed.
INSTANTIATE_TEST_SUITE_P(Runs, BomberDrops,
                         ::testing::Values(DropCase{5, false}, DropCase{1, false}, DropCase{5, true}));

struct BomberLengthCase
{
    int32_t LifeTime;
    uint32_t Length; // from the launch to the end of the run
};

class BomberLength : public BomberRunTest, public ::testing::WithParamInterface<BomberLengthCase>
{
};

TEST_P(BomberLength, TheRunHoldsTheTurnUntilItsAnimationsEndOrItsLifeTimeIsOver)
{
    // Begin 4000 + end 6250; a life time of 5000 after the last drop (4000 + 1000) plus a second.
    const BomberLengthCase c = GetParam();
    {
        Record("kWeaponAirstrike")->SetLifeTime(c.LifeTime);
        // The stored 2 and 4 are the last indices, so the launch wraps both to 0, and the clips
        // flown are those of 4000 and 6250 ms.
        SetInt("Bomber.Begin.AnimIndex", 2);
        SetInt("Bomber.End.AnimIndex", 4);
        const uint32_t launched = m_Time;
        const TaskId id = Fly("kWeaponAirstrike");
        EXPECT_EQ(m_Bomber->GetCompletionTime(), launched + c.Length) << c.LifeTime;
        RunUntil(launched + c.Length - 10, 20);
        EXPECT_NE(ZefGetTaskManager()->GetTask(id), nullptr);
        // A delayed message goes out in the first update after its time.
        RunUntil(launched + c.Length + 20, 20);
        EXPECT_EQ(ZefGetTaskManager()->GetTask(id), nullptr) << c.LifeTime;
        EXPECT_FALSE(m_Bomber->HasActiveRegistration()); // released at the end
        for (PayloadLogicEntity* bomb : Bombs())
            RemoveWeaponTask(bomb->GetTaskId());
    }
}

// A life time of 5000 gives 4000 + 1000 + 5000 + 1000 = 11000, and 9000 gives 15000, both longer
// than the clips' 10250. With -1 or 0 the clips alone decide.
INSTANTIATE_TEST_SUITE_P(Runs, BomberLength,
                         ::testing::Values(BomberLengthCase{-1, 10250}, BomberLengthCase{0, 10250},
                                           BomberLengthCase{5000, 11000}, BomberLengthCase{9000, 15000}));

TEST_F(BomberRunTest, ADoctorsStrikeDropsNoBombsAndARunWithoutBombsStillEnds)
{
    Fly("kWeaponDoctorsStrike");
    // The wait covers the whole blitz, so an empty list means that no bomb was dropped, not that
    // none was due yet.
    RunUntil(m_Bomber->GetFirstDropTime() + 1000);
    EXPECT_TRUE(Bombs().empty());
    // The count is set to 0 both in the weapon's record and in the stored value, so neither can
    // supply a bomb.
    Record("kWeaponAirstrike")->SetNumStrikeBombs(0);
    SetInt("Bomber.NumBombs", 0);
    // The first run is taken to its end before the next Fly replaces the reference to it.
    RunUntil(m_Bomber->GetCompletionTime() + 20);
    const TaskId id = Fly("kWeaponAirstrike");
    EXPECT_EQ(m_Bomber->GetDropCount(), 0u);
    // The end does not hang on a last drop: the completion time is reached with nothing dropped.
    RunUntil(m_Bomber->GetCompletionTime() + 20);
    EXPECT_TRUE(Bombs().empty());
    EXPECT_EQ(ZefGetTaskManager()->GetTask(id), nullptr);
}

} // namespace
