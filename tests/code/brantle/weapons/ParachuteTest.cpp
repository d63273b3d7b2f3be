// The parachute: when it may open (free flight only; by key, by message or by a fast fall), one
// toggle per press and no second opening, the glide it gives the Grib (heading, gravity, wind,
// steering), and how it ends (turn end, a matching kill, the weapon manager).
#include "tests/code/brantle/weapons/WeaponsFixture.h"

#include "code/brantle/data/match/GribDataContainer.h"
#include "code/brantle/data/weapons/WeaponNameEnum.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "code/brantle/weapons/ParachuteLogicEntity.h"
#include "code/brantle/weapons/WeaponShot.h"
#include "engine/kernel/tasks/TaskManager.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Manager = LogicalWeaponManagerService;
// Every speed in these tests is in units per millisecond, so this gravity is per millisecond
// squared. The expected sink speed is 70 times it: 70 * -0.0005 = -0.035, or 0.7 down in a 20 ms
// tick.
constexpr float kGravity = -0.0005f;

// Starts each test with a standing Grib at height 500 and a selected but closed parachute owned by
// a real weapon manager. Tests then put the Grib in free flight with Glide and work the key with
// Press.
class ParachuteTest : public WeaponsFixture
{
protected:
    void SetUp() override
    {
        WeaponsFixture::SetUp();
        m_Manager = static_cast<Manager*>(Manager::sClass.CreateInstance());
        // The manager has to run as a task before the selection below, because it creates the
        // parachute in answer to a message.
        ASSERT_NE(AddTask(m_Manager.Get()), kNoTask);
        Grib()->SetPosition({10.0f, 500.0f, 20.0f});
        Pass(1000);
        // The weapon index goes in before Weapon.PreSelected, so that the selection the manager
        // hears about is already the parachute.
        Grib()->SetWeaponIndex(WeaponNameEnum(uint32_t(kUtilityParachute)));
        Send("Weapon.PreSelected");
        m_Chute = dynamic_cast<ParachuteLogicEntity*>(m_Manager->GetEntity(Manager::kParachute));
        ASSERT_NE(m_Chute.Get(), nullptr);
        // Drops what the setup itself caused, so that counts in the tests start from zero.
        ClearHeard();
    }
    void TearDown() override
    {
        // The parachute is let go before the base teardown and the manager after it, so this
        // reference keeps the manager object alive while the tasks are taken down.
        m_Chute = nullptr;
        WeaponsFixture::TearDown();
        m_Manager = nullptr;
    }
    // Pass takes an absolute time. Starting from 1000, steps of 20 stay on the grid on which the
    // parachute updates.
    void Tick() { Pass(m_Time + 20); }
    // In free flight, slower than the fall that opens it by itself, then a tick to notice.
    void Glide(const XVector3& velocity = {0.0f, -0.1f, 0.0f})
    {
        // State and velocity are both in place before the tick, since the parachute judges them
        // together. The default fall of 0.1 is well short of the 0.22 that still leaves it closed.
        Grib()->SetPhysicsState(kGPS_Ballistic);
        Grib()->SetVelocity(velocity);
        Tick();
    }
    // The release matters as much as the press: without it the key counts as held and the next
    // press toggles nothing.
    void Press()
    {
        Send("Input.FireUtilPressed");
        Send("Input.FireUtilReleased");
    }
    // Looks the task up by id and compares it with the object itself, so a removed task, or
    // another one under the same id, does not count. m_Chute keeps the object readable after its
    // removal.
    bool IsLive() const { return m_Chute && ZefGetTaskManager()->GetTask(m_Chute->GetTaskId()) == m_Chute.Get(); }
    // The physics overrides in the order they were asked for. In these tests opening adds 2 and
    // the release adds -3.
    std::vector<int32_t> Overrides() const { return m_World.m_OverridePhysics; }

    ZefPtr<Manager> m_Manager;
    ZefPtr<ParachuteLogicEntity> m_Chute;
};

// Neither the fall nor the key opens the parachute of a Grib that was never put into free flight,
// and a refused press costs nothing.
TEST_F(ParachuteTest, StandingItWaitsForFreeFlight)
{
    // More than four times the speed that opens it in free flight, so the physics state alone
    // holds it back.
    Grib()->SetVelocity({0.0f, -1.0f, 0.0f});
    Tick();
    Press();
    EXPECT_TRUE(m_Chute->IsBlocked());
    EXPECT_FALSE(m_Chute->IsOpen());
    EXPECT_TRUE(Overrides().empty());
    EXPECT_EQ(Count("GameLogic.DecrementInventory.Id 36"), 0);
}

// One fall: the state and speed given to the Grib, and whether the parachute should open by
// itself.
struct AutoOpenCase
{
    // Becomes the end of the test's name, so it must be unique in the list and hold letters,
    // digits or underscores.
    const char* Name;
    ZNGribPhysicsStateEnum State;
    float VerticalSpeed;
    bool Opens;
};

class ParachuteAutoOpen : public ParachuteTest, public ::testing::WithParamInterface<AutoOpenCase>
{
};

TEST_P(ParachuteAutoOpen, OpensByItselfOnlyInAFastFreeFall)
{
    Grib()->SetPhysicsState(GetParam().State);
    Grib()->SetVelocity({0.0f, GetParam().VerticalSpeed, 0.0f});
    Tick();
    // The second tick sees the same fast fall again. The count of 1 below shows that an open
    // parachute is not charged twice.
    Tick();
    EXPECT_EQ(m_Chute->IsOpen(), GetParam().Opens);
    EXPECT_EQ(Count("GameLogic.DecrementInventory.Id 36"), GetParam().Opens ? 1 : 0);
}

// SlowFall and FastFall stand on either side of the limit, which therefore lies between 0.22 and
// 0.23 downward. The slide and the overridden state are faster still and stay closed, as does a
// rise.
INSTANTIATE_TEST_SUITE_P(Falls, ParachuteAutoOpen,
                         ::testing::Values(AutoOpenCase{"SlowFall", kGPS_Ballistic, -0.22f, false},
                                           AutoOpenCase{"FastFall", kGPS_Ballistic, -0.23f, true},
                                           AutoOpenCase{"Rising", kGPS_Ballistic, 0.5f, false},
                                           AutoOpenCase{"FastSlide", kGPS_Sliding, -0.5f, false},
                                           AutoOpenCase{"FastButOverridden", kGPS_Override, -0.5f, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Follows one parachute through its whole life: opened, closed, tried again in each way, then
// removed at the turn's end.
TEST_F(ParachuteTest, OnePressOneToggleAndNeverASecondOpening)
{
    Glide();
    Send("Input.FireUtilPressed");
    // No release came between the two presses. If each one toggled, this one would close the
    // parachute again.
    Send("Input.FireUtilPressed");
    ASSERT_TRUE(m_Chute->IsOpen()) << "a held key toggles once";
    EXPECT_EQ(Overrides(), std::vector<int32_t>{2});
    EXPECT_EQ(Count("GameLogic.DecrementInventory.Id 36"), 1);
    EXPECT_EQ(Count("PackAccessory.Wield"), 1);
    EXPECT_EQ(m_World.m_ActorFlags, ParachuteLogicEntity::kActorHangingFlag);
    EXPECT_EQ(m_World.m_OrientationX, std::vector<float>{0.0f});
    EXPECT_EQ(m_World.m_Sounds, std::vector<std::string>{"ParachuteLoop"});
    // The handle is non-zero while the loop plays and goes back to 0 on closing.
    EXPECT_NE(m_World.m_LoopSound, 0u);
    const XVector3 canopy = m_Chute->GetCanopyPosition();
    // The canopy hangs 40 above the Grib: 500 + 40 = 540. The extra parentheses keep the commas in
    // the braces from splitting the macro's arguments.
    EXPECT_EQ(canopy, (XVector3{10.0f, 540.0f, 20.0f}));

    // Frees the key that is still held from above. Otherwise the Press below would not count as a
    // new one.
    Send("Input.FireUtilReleased");
    // From here the counts cover the closing and what follows, so the decrement made at opening is
    // gone.
    ClearHeard();
    Press();
    EXPECT_FALSE(m_Chute->IsOpen());
    EXPECT_TRUE(m_Chute->IsFinished());
    EXPECT_EQ(Overrides(), (std::vector<int32_t>{2, -3}));
    EXPECT_EQ(m_World.m_ActorFlags, 0);
    EXPECT_EQ(m_World.m_LoopSound, 0u) << "the loop stopped";
    EXPECT_EQ(Count("PackAccessory.Hide"), 1);
    EXPECT_EQ(Count("HatAccessory.Hide"), 1);
    EXPECT_EQ(Count("Weapon.Selected"), 1) << "the utility ended";
    EXPECT_FALSE(m_Manager->IsUtilityFireMode());

    // Tries all three ways of opening on the closed parachute: the key, the message, and a fall
    // far beyond the limit.
    Press();
    Send("Parachute.AutoOpen");
    Grib()->SetVelocity({0.0f, -1.0f, 0.0f});
    Tick();
    EXPECT_FALSE(m_Chute->IsOpen()) << "closed is closed";
    EXPECT_EQ(Count("GameLogic.DecrementInventory.Id 36"), 0);
    // A finished parachute asks for no further updates. It is a message, here the turn's end, that
    // removes the task.
    EXPECT_EQ(m_Chute->Update(m_Time), kTaskNoMoreUpdates);

    Send("GameLogic.Turn.Ended");
    EXPECT_FALSE(IsLive());
    // The release was made on closing, so removal must not add a second -3.
    EXPECT_EQ(Overrides(), (std::vector<int32_t>{2, -3})) << "a closed parachute releases the Grib once";
    EXPECT_EQ(Count("Parachute.Dying"), 1);
    EXPECT_EQ(m_Manager->GetEntity(Manager::kParachute), nullptr);
}

// The message opens without toggling and without marking the key as held.
TEST_F(ParachuteTest, AutoOpenMessageOpensAndLeavesTheKeyFree)
{
    // At this speed the parachute does not open by itself, so the opening below is due to the
    // message.
    Glide();
    Send("Parachute.AutoOpen");
    ASSERT_TRUE(m_Chute->IsOpen());
    Send("Parachute.AutoOpen");
    EXPECT_TRUE(m_Chute->IsOpen()) << "it only opens";
    // This first press after the message counts as a new one and closes the parachute.
    Send("Input.FireUtilPressed");
    EXPECT_TRUE(m_Chute->IsFinished());
}

TEST_F(ParachuteTest, WithoutWindItGlidesAlongTheHeadingAndSinksAtSeventyTimesGravity)
{
    // Set before opening, because the force asserted below is the one the parachute holds once
    // open.
    SetFloat("Low.Gravity.Multiplier", 0.5f);
    // Works out to (0, -0.0175, 0.06): 70 * -0.0005 * 0.5 downward and 0.06 along the heading,
    // which is +z.
    const XVector3 target{0.0f, 70.0f * kGravity * 0.5f, 0.06f};
    // Starting at the target speed leaves nothing to ease toward, so a single tick can be checked
    // exactly.
    Glide(target);
    Press();
    ASSERT_TRUE(m_Chute->IsOpen());
    // Without wind the force is gravity alone, scaled by the multiplier: -0.00025. Seventy times
    // this is the sink speed.
    EXPECT_EQ(m_Chute->GetWindForce(), (XVector3{0.0f, kGravity * 0.5f, 0.0f}));
    Tick();
    const XVector3 p = Grib()->GetPosition();
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    // One tick moves the Grib by 20 ms of velocity: 500 - 0.35 = 499.65, and z goes from 20 to
    // 21.2. The tick inside Glide came before the opening and moved nothing.
    EXPECT_NEAR(p.y, 500.0f + 20.0f * target.y, 1e-3f);
    EXPECT_NEAR(p.z, 20.0f + 20.0f * 0.06f, 1e-4f);
    EXPECT_NEAR(Grib()->GetVelocity().y, target.y, 1e-6f);
    EXPECT_NEAR(Grib()->GetVelocity().z, 0.06f, 1e-6f);
    EXPECT_FLOAT_EQ(Float("ZNGrib.ParachuteUD"), 0.3f);
    EXPECT_NEAR(Grib()->GetForcedCameraOffset().y, 0.0f, 1e-6f);
}

TEST_F(ParachuteTest, ItCarriesTheGribTowardTheGlideWithTheWindFixedAtOpening)
{
    SetFloat("Wind.Speed", 0.001f);
    SetFloat("Wind.Direction", 0.0f);
    Grib()->SetOrientation({0.0f, kPi / 2.0f, 0.0f}); // heading along +x
    Glide({0.0f, -0.2f, 0.0f});
    Press();
    SetFloat("Wind.Speed", 1.0f); // read once, at opening
    // 60 ticks are 1200 ms, enough for the velocity to settle within 1e-4 of the glide.
    for (int tick = 0; tick < 60; ++tick)
        Tick();
    const XVector3 v = Grib()->GetVelocity();
    // Heading and wind both point along +x: 0.06 + 0.07 = 0.13. Had the later wind speed of 1.0
    // been read, this would be about 70.
    EXPECT_NEAR(v.x, 0.06f + 70.0f * 0.001f, 1e-4f);
    EXPECT_NEAR(v.y, 70.0f * kGravity, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    // The glide is held in the velocity alone, with no acceleration or aftertouch left to add to
    // it.
    EXPECT_EQ(Grib()->GetAcceleration(), (XVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(Grib()->GetAftertouch(), (XVector3{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(m_Chute->IsOpen()) << "no land below to touch";
}

struct SteerCase
{
    const char* Name;
    XVector3 Input; // the heading points along +z
    int Turn;       // +1, -1 or 0
};

class ParachuteSteer : public ParachuteTest, public ::testing::WithParamInterface<SteerCase>
{
};

// Gives one tick of input and checks the turn, the value published for it and the swing it starts.
TEST_P(ParachuteSteer, InputBeyondARightAngleAlwaysTurnsAndNearlyAheadDoesNot)
{
    Grib()->SetOrientation({0.0f, 1.0f, 0.0f});
    Glide();
    Press();
    // Opened at heading 1.0 and then set to 0, so the expected values show that the turn starts
    // from the present heading and not from the one at opening.
    Grib()->SetOrientation({0.0f, 0.0f, 0.0f});
    Grib()->SetInputImpulse(GetParam().Input);
    Tick();
    const float heading = Grib()->GetOrientation().y;
    const float lr = Float("ZNGrib.ParachuteLR");
    switch (GetParam().Turn) {
    case 1:
        // One 20 ms tick turns by 0.02 radians.
        EXPECT_FLOAT_EQ(heading, 0.02f);
        EXPECT_FLOAT_EQ(lr, 0.1875f);
        // The swing goes against the turn: a push of 0.001, damped once by 0.99 within the same
        // tick.
        EXPECT_FLOAT_EQ(m_Chute->GetSwingRate(), -0.001f * 0.99f);
        break;
    case -1:
        // 0 - 0.02 would be negative, so it comes back as about 6.263.
        EXPECT_FLOAT_EQ(heading, 2.0f * kPi - 0.02f) << "wrapped into [0, 2 pi]";
        EXPECT_FLOAT_EQ(lr, -0.1875f);
        EXPECT_FLOAT_EQ(m_Chute->GetSwingRate(), 0.001f * 0.99f);
        break;
    default:
        EXPECT_FLOAT_EQ(heading, 0.0f);
        EXPECT_FLOAT_EQ(lr, 0.0f);
        break;
    }
}

// Straight ahead and straight behind have no sideways part, yet must differ: behind turns right,
// ahead stays. NearlyAhead is about 0.005 radians off, less than one step of 0.02, so a turn would
// overshoot.
INSTANTIATE_TEST_SUITE_P(Inputs, ParachuteSteer,
                         ::testing::Values(SteerCase{"Right", {1.0f, 0.0f, 0.0f}, 1},
                                           SteerCase{"Left", {-1.0f, 0.0f, 0.0f}, -1},
                                           SteerCase{"StraightBehind", {0.0f, 0.0f, -1.0f}, 1},
                                           SteerCase{"BehindLeft", {-0.1f, 0.0f, -1.0f}, -1},
                                           SteerCase{"AheadRight", {0.5f, 0.0f, 1.0f}, 1},
                                           SteerCase{"AheadLeft", {-0.5f, 0.0f, 1.0f}, -1},
                                           SteerCase{"NearlyAhead", {0.005f, 0.0f, 1.0f}, 0},
                                           SteerCase{"StraightAhead", {0.0f, 0.0f, 1.0f}, 0}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Steers for 300 ticks, 6 s of game time, and checks bounds rather than exact values: some swing,
// a heading within one turn, and a published ParachuteUD of at most 1.
TEST_F(ParachuteTest, AWideSwingDropsTheGribAndSettlesIntoGlide)
{
    Glide();
    Press();
    Grib()->SetInputImpulse({1.0f, 0.0f, 0.0f});
    float widest = 0.0f;
    for (int tick = 0; tick < 300; ++tick) {
        Tick();
        // Keeps the largest angle to either side, because the swing may be back near zero when the
        // loop ends.
        widest = std::max(widest, std::fabs(m_Chute->GetSwingAngle()));
    }
    EXPECT_GT(widest, 0.0f) << "steering swings the Grib";
    const float heading = Grib()->GetOrientation().y;
    EXPECT_GE(heading, 0.0f);
    EXPECT_LE(heading, 2.0f * kPi);
    EXPECT_LE(Float("ZNGrib.ParachuteUD"), 1.0f);
}

// A heading far outside one turn must be back in range after a single tick, even while steering.
TEST_F(ParachuteTest, ABrokenHeadingIsBroughtBackAtOnce)
{
    Glide();
    Press();
    Grib()->SetInputImpulse({1.0f, 0.0f, 0.0f});
    // At 1e30 a float does not change when 2 pi is taken off, so repeated subtraction would never
    // finish. NaN fails each comparison, and 3000 is about 477 full turns.
    for (float broken : {1e30f, -1e30f, std::numeric_limits<float>::quiet_NaN(), 3000.0f}) {
        Grib()->SetOrientation({0.0f, broken, 0.0f});
        Tick();
        const float heading = Grib()->GetOrientation().y;
        EXPECT_TRUE(heading >= 0.0f && heading <= 2.0f * kPi) << broken << " became " << heading;
    }
}

// One Parachute.Kill message, the id the parachute was given, and whether the two match.
struct KillCase
{
    const char* Name;
    int32_t KillId;
    // Tells a bare message from one that carries a number. When false, Value is not sent.
    bool WithValue;
    int32_t Value;
    bool Removed;
};

class ParachuteKill : public ParachuteTest, public ::testing::WithParamInterface<KillCase>
{
};

TEST_P(ParachuteKill, OnlyAKillNamingItRemovesIt)
{
    m_Chute->SetKillId(GetParam().KillId);
    // A bare message must not be taken for one carrying the default id of -1. The NoValue case
    // guards this.
    if (GetParam().WithValue)
        SendInt("Parachute.Kill", GetParam().Value);
    else
        Send("Parachute.Kill");
    EXPECT_EQ(!IsLive(), GetParam().Removed);
    EXPECT_EQ(Count("Parachute.Dying"), GetParam().Removed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Kills, ParachuteKill,
                         ::testing::Values(KillCase{"NoValue", -1, false, 0, false},
                                           KillCase{"OtherValue", -1, true, 5, false},
                                           KillCase{"DefaultId", -1, true, -1, true},
                                           KillCase{"GivenId", 5, true, 5, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

// An open parachute has to undo on removal what closing by the key would have undone: physics,
// actor flag, sound and accessories.
TEST_F(ParachuteTest, TheTurnsEndTakesItDownAndReleasesTheGrib)
{
    Glide();
    Press();
    ASSERT_TRUE(m_Chute->IsOpen());
    ClearHeard();
    Send("GameLogic.EndTurn");
    EXPECT_FALSE(IsLive());
    EXPECT_EQ(Overrides(), (std::vector<int32_t>{2, -3}));
    EXPECT_EQ(m_World.m_ActorFlags, 0);
    EXPECT_EQ(m_World.m_LoopSound, 0u);
    // The comparison covers order as well: the accessories are hidden before Parachute.Dying goes
    // out. No Weapon.Selected appears in the list.
    const std::vector<std::string> expected = {"PackAccessory.Hide", "HatAccessory.Hide", "Parachute.Dying"};
    EXPECT_EQ(Heard(), expected);
    EXPECT_EQ(m_Manager->GetEntity(Manager::kParachute), nullptr);
}

TEST_F(ParachuteTest, FreeOfCostOpensWithoutTakingOne)
{
    // Set before opening, since that is when the cost is taken.
    m_Chute->SetFreeOfCost(true);
    Glide();
    Press();
    EXPECT_TRUE(m_Chute->IsOpen());
    EXPECT_EQ(Count("GameLogic.DecrementInventory.Id 36"), 0);
}

TEST_F(ParachuteTest, WithoutAnActiveGribNothingMoves)
{
    Glide();
    Press();
    const XVector3 before = Grib()->GetPosition();
    // None of these picks out an active Grib. The tick at -1 runs with the parachute open; the
    // Press after it closes it, so the later indexes meet a finished one.
    for (int32_t index : {-1, 16, 1 << 30}) {
        SetInt("ActiveGribIndex", index);
        Tick();
        Press();
    }
    EXPECT_EQ(Grib()->GetPosition(), before);
    EXPECT_TRUE(m_Chute->IsFinished()) << "the key still closes it";
}

// Each channel becomes 0.4 + 0.5 * value / 255, so 0 gives 0.4, 51 gives 0.5 and 255 gives 0.9.
// The differing alpha values play no part.
TEST(ParachuteTrail, IsAPaleTintOfTheSidesColour)
{
    const ZnColor3f black = ParachuteTrailColour({0, 0, 0, 255});
    EXPECT_FLOAT_EQ(black.r, 0.4f);
    const ZnColor3f side = ParachuteTrailColour({255, 51, 0, 0});
    EXPECT_FLOAT_EQ(side.r, 0.9f);
    EXPECT_FLOAT_EQ(side.g, 0.5f);
    EXPECT_FLOAT_EQ(side.b, 0.4f);
}

// Update returns the wait in milliseconds until the next multiple of 20: 7 from 1013 to 1020, and
// a full 20 when called exactly on the grid.
TEST_F(ParachuteTest, UpdatesOnTheTwentyMillisecondGrid)
{
    EXPECT_EQ(m_Chute->Update(1013), 7);
    EXPECT_EQ(m_Chute->Update(1020), 20);
}

} // namespace
