// The Grib's physics on a small test level: walking up steps, vaults and walls, the three jumps,
// the physics override mask, falls with their damage, and landing or sliding on slopes.
#include "tests/code/brantle/grib/GribTestSupport.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/grib/GribMovementTweaks.h"
#include "code/brantle/land/ExplosionMessage.h"
#include "code/brantle/land/TrajectoryHelpers.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace {

// Puts Gribs on small built levels, pushes them by input messages, impulses or values written
// straight into their records, and checks the physics state, position, velocity and events after a
// number of 20 ms ticks. Most tests begin with a Grib that has settled on the ground and faces +x,
// so that forward input raises x. Tests that reuse slot 0 remove the old Grib before adding the
// next. The movement switches, the rumble starter and the camera director are shared beyond one
// test and have to be given back at its end.
class GribPhysics : public GribFixture
{
protected:
    // A Grib standing on the ground at the origin, facing +x, its first tick run.
    ZNGribLogicEntity* StandingGrib()
    {
        // The Grib starts one unit up, and the first tick sets it down and makes it ambulatory.
        // The ground has to be built before this call or it would fall.
        ZNGribLogicEntity* grib = AddGrib(0, {0, 1, 0});
        RunTicks(1);
        EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ambulatory);
        // A quarter turn (pi / 2) about the vertical axis makes the Grib face +x. The edit is
        // ended before the Grib is ticked again.
        EditGrib(0)->SetOrientation({0, 1.5707964f, 0});
        m_Edit.EndEdit();
        return grib;
    }
    // Team 0 is played by the computer (before its Gribs are added).
    void ComputerTeam()
    {
        GameDataWriteHandle edit;
        ZNGetTeamDataForWrite(0, &edit)->SetIsAIControlled(true);
    }
};

TEST_F(GribPhysics, UpdateAsksForTheNextTwentyMillisecondTick)
{
    ZNGribLogicEntity* grib = AddGrib(0, {0, 1, 0}, 0, false);
    // Update answers the time to the next multiple of 20 ms: 1234 + 6 = 1240. Called right on the
    // multiple, it asks for a full 20.
    EXPECT_EQ(grib->Update(1234), 6);
    EXPECT_EQ(grib->Update(1240), 20);
}

TEST_F(GribPhysics, ASpawnedGribSettlesOnTheGroundOrFallsWithNothingBelow)
{
    BuildGround();
    // Both start 50 units up. The first has ground below and is set down within a single tick
    // instead of falling; the second is at z 5000, far off the land, and stays in the air.
    AddGrib(0, {0, 50, 0}, 0, false);
    AddGrib(1, {0, 50, 5000}, 0, false);
    RunTicks(1);
    EXPECT_NEAR(Grib(0)->GetPosition().y, 0.0f, 0.2f);
    EXPECT_EQ(Grib(1)->GetPhysicsState(), kGPS_Ballistic);
    RunTicks(1);
    // Not the active Grib: it rests.
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Passive);
}

struct StepCase
{
    float Height;
    bool Climbs;
    bool Vaults;
};

// Joins the fixture's helpers with the case parameter, so one test body runs once for each height.
class GribSteps : public GribPhysics, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(GribSteps, AStepIsWalkedUpVaultedOrBlocked)
{
    const StepCase c = GetParam();
    // The block of the given height begins at x = 20, ahead of the Grib that starts at the origin.
    BuildGround(c.Height, 20.0f);
    ZNGribLogicEntity* grib = StandingGrib();
    FloatMessage stick(Id("Input.MoveX"), 1.0f);
    EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&stick)));
    // A vault is over well before the 60 ticks (1.2 s) are, so the state is looked at after each
    // tick and remembered; the final state would not show it.
    bool vaulted = false;
    for (int i = 0; i < 60; ++i) {
        RunTicks(1);
        vaulted |= Grib(0)->GetPhysicsState() == kGPS_Vaulting;
    }
    const XVector3 p = Grib(0)->GetPosition();
    EXPECT_EQ(vaulted, c.Vaults) << p.x << " " << p.y;
    // A Grib that got up stands at the block's height beyond x 25; a blocked one is still on the
    // ground short of the face at 20.
    if (c.Climbs) {
        EXPECT_NEAR(p.y, c.Height, 1.5f);
        EXPECT_GT(p.x, 25.0f);
    } else {
        EXPECT_LT(p.y, 1.0f);
        EXPECT_LT(p.x, 20.0f);
    }
    EXPECT_TRUE(HasEvent(grib, 1));
}

// 5 units are walked up, 12 and 19 need a vault, and 30 is too high for either. The names come out
// as Height5, Height12 and so on.
INSTANTIATE_TEST_SUITE_P(Heights, GribSteps,
                         ::testing::Values(StepCase{5.0f, true, false}, StepCase{12.0f, true, true},
                                           StepCase{19.0f, true, true}, StepCase{30.0f, false, false}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             return "Height" + std::to_string(int(info.param.Height));
                         });

TEST_F(GribPhysics, TapDoubleTapAndHoldGiveTheThreeJumps)
{
    BuildGround();
    struct Jump
    {
        const char* Name;
        int Presses; // 1: tap, 2: double tap, 0: held through the window
        float Stick; // MoveX: +1 forward (the Grib faces +x), -1 backward
        int32_t Event;
    };
    const Jump jumps[] = {
        {"tap", 1, 0.0f, 3},
        {"double tap backwards", 2, -1.0f, 4},
        {"double tap forwards", 2, 1.0f, 5},
        {"hold", 0, 0.0f, 6},
    };
    int slot = 0;
    for (const Jump& j : jumps) {
        // The four Gribs stand at x -90, -30, 30 and 90, clear of one another and within the
        // ground's 150.
        ZNGribLogicEntity* grib = AddGrib(slot, {float(slot) * 60.0f - 90.0f, 1, 0});
        RunTicks(1);
        {
            GribDataContainer* d = EditGrib(slot);
            d->SetOrientation({0, 1.5707964f, 0});
            m_Edit.EndEdit();
        }
        SendToGrib(grib, "Input.JumpPressed");
        RunTicks(1);
        // A press alone does not jump yet. The Grib waits in this state to see whether a release
        // or a second press follows, which decides the jump.
        ASSERT_EQ(Grib(slot)->GetPhysicsState(), kGPS_DetectJump) << j.Name;
        if (j.Presses >= 1)
            SendToGrib(grib, "Input.JumpReleased");
        // The second press comes two ticks (40 ms) after the release, still inside the window.
        if (j.Presses == 2) {
            RunTicks(2);
            SendToGrib(grib, "Input.JumpPressed");
            SendToGrib(grib, "Input.JumpReleased");
        }
        FloatMessage stick(Id("Input.MoveX"), j.Stick);
        EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&stick)));
        // 14 ticks are 280 ms, enough for the window to run out and the chosen jump to start, but
        // short enough that the Grib is still rising.
        RunTicks(14);
        EXPECT_EQ(Grib(slot)->GetPhysicsState(), kGPS_Ballistic) << j.Name;
        EXPECT_TRUE(HasEvent(grib, j.Event)) << j.Name;
        const XVector3 v = Grib(slot)->GetVelocity();
        EXPECT_GT(v.y, 0.0f) << j.Name;
        // The Grib faces +x, so a backward jump has to carry it towards -x.
        if (j.Event == 4) {
            EXPECT_LT(v.x, 0.0f) << j.Name;
        }
        // The held jump goes straight up, with no sideways speed at all.
        if (j.Event == 6) {
            EXPECT_EQ(v.x, 0.0f) << j.Name;
        }
        // Ends this Grib's turn so that the next case starts with its own Grib as the active one.
        grib->SetActive(false);
        ++slot;
    }
}

// A movement switch set for one test, then the record let go.
struct MovementSwitch
{
    // The member pointer names the switch to set, so one type serves both "/JUMP2" and
    // "/CLIFFSTOP".
    explicit MovementSwitch(bool AppData::*option, bool on) { GetAppData()->*option = on; }
    // Runs also when a failed ASSERT leaves the test early, so the record is let go on that path
    // too.
    ~MovementSwitch() { ZNReleaseAppData(); }
};

struct AirJumpCase
{
    const char* Name;
    bool Jump2;
    bool ComputerPlayer;
    bool JumpsAgain;
};

class GribAirJump : public GribPhysics, public ::testing::WithParamInterface<AirJumpCase>
{
};

// With "/JUMP2" a jump press on the way down lifts the Grib again, once until it lands.
TEST_P(GribAirJump, ASecondPressInTheAirJumpsOnceWithTheSwitch)
{
    const AirJumpCase c = GetParam();
    // Set before the Grib exists and held to the end of the test by its scope.
    MovementSwitch jump2(&AppData::Jump2, c.Jump2);
    BuildGround();
    if (c.ComputerPlayer)
        ComputerTeam();
    ZNGribLogicEntity* grib = StandingGrib();
    SendToGrib(grib, "Input.JumpPressed");
    SendToGrib(grib, "Input.JumpReleased");
    RunTicks(15);
    ASSERT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic);
    int ticks = 0;
    // Waits until the Grib is clearly past the top of its jump. Gravity takes 0.01 from the speed
    // per tick, so -0.05 comes about five ticks after the peak; the count keeps a Grib that does
    // not fall from looping for ever.
    while (Grib(0)->GetVelocity().y > -0.05f && ticks++ < 200)
        RunTicks(1);
    ASSERT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic) << "still in the air on the way down";
    const float falling = Grib(0)->GetVelocity().y;
    SendToGrib(grib, "Input.JumpPressed");
    SendToGrib(grib, "Input.JumpReleased");
    RunTicks(1);
    const float jumpUp = GetGribMovementTweaks().JumpUp;
    // Speeds are in units per millisecond: -0.0005 over a 20 ms tick changes the speed by -0.01.
    const float gravityStep = -0.0005f * 20.0f;
    if (c.JumpsAgain) {
        // The second jump replaces the falling speed instead of adding to it, so the result is the
        // jump speed less one tick of gravity, however fast the Grib fell.
        EXPECT_NEAR(Grib(0)->GetVelocity().y, jumpUp + gravityStep, 1e-4f);
        // A third press before landing does nothing.
        RunTicks(2);
        const float rising = Grib(0)->GetVelocity().y;
        SendToGrib(grib, "Input.JumpPressed");
        RunTicks(1);
        EXPECT_NEAR(Grib(0)->GetVelocity().y, rising + gravityStep, 1e-4f);
    } else {
        // Without a second jump the press leaves no trace: the speed changes by gravity alone.
        EXPECT_NEAR(Grib(0)->GetVelocity().y, falling + gravityStep, 1e-4f);
    }
    // It lands either way, and a new jump may jump twice again.
    for (int i = 0; i < 400 && Grib(0)->GetPhysicsState() == kGPS_Ballistic; ++i)
        RunTicks(1);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ambulatory);
}

// The third case has the switch on but a computer player, for whom the second jump is not given.
INSTANTIATE_TEST_SUITE_P(Switch, GribAirJump,
                         ::testing::Values(AirJumpCase{"On", true, false, true},
                                           AirJumpCase{"Off", false, false, false},
                                           AirJumpCase{"OnForAComputerPlayer", true, true, false}),
                         [](const ::testing::TestParamInfo<AirJumpCase>& info) { return info.param.Name; });

struct CliffCase
{
    const char* Name;
    bool CliffStop;
    float BlockHeight; // 0: the plain ground, which ends at x = 150 with nothing below
    float StartX;
    float Stick;      // MoveX
    const char* Ends; // "at the edge", "fallen", "stepped down"
};

class GribCliffEdge : public GribPhysics, public ::testing::WithParamInterface<CliffCase>
{
};

// "/CLIFFSTOP" holds a walking Grib at an edge higher than a step; a step down is still taken.
TEST_P(GribCliffEdge, AWalkToAnEdgeStopsThereOnlyWithTheSwitchAndOnlyAtACliff)
{
    const CliffCase c = GetParam();
    MovementSwitch cliffStop(&AppData::CliffStop, c.CliffStop);
    // The block begins at x = 30. With height 0 there is no block, and the edge is the end of the
    // ground at 150.
    BuildGround(c.BlockHeight, 30.0f);
    ZNGribLogicEntity* grib = AddGrib(0, {c.StartX, c.BlockHeight + 1.0f, 0});
    RunTicks(1);
    ASSERT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ambulatory);
    FloatMessage stick(Id("Input.MoveX"), c.Stick);
    EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&stick)));
    // 80 ticks, 1.6 s of walking, are enough to reach the edge from the 15 units the cases start
    // away from it.
    RunTicks(80);
    const XVector3 p = Grib(0)->GetPosition();
    // Made a string so that the comparisons below look at the text and not at pointers.
    const std::string ends = c.Ends;
    if (ends == "at the edge") {
        EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ambulatory) << p.x << " " << p.y;
        EXPECT_NEAR(p.y, 0.0f, 0.5f);
        // The range brackets the ground's end at 150: the Grib has walked up to the edge and is
        // held there, still on its feet.
        EXPECT_GT(p.x, 140.0f);
        EXPECT_LT(p.x, 165.0f);
        // A jump still leaves the edge.
        SendToGrib(grib, "Input.JumpPressed");
        SendToGrib(grib, "Input.JumpReleased");
        RunTicks(15);
        EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic);
    } else if (ends == "fallen") {
        EXPECT_LT(p.y, -5.0f) << "walked off the edge";
    } else {
        EXPECT_NEAR(p.y, 0.0f, 1.5f) << p.x;
        // It started at 45 on the block and walked towards -x, so below 28 it has passed the
        // block's side at 30 and stands on the plain ground.
        EXPECT_LT(p.x, 28.0f);
    }
}

// The step down is 12 units, a height the step test shows a Grib can also get up, so the switch
// must not hold it there.
INSTANTIATE_TEST_SUITE_P(Switch, GribCliffEdge,
                         ::testing::Values(CliffCase{"On", true, 0.0f, 135.0f, 1.0f, "at the edge"},
                                           CliffCase{"Off", false, 0.0f, 135.0f, 1.0f, "fallen"},
                                           CliffCase{"OnAtAStepDown", true, 12.0f, 45.0f, -1.0f, "stepped down"}),
                         [](const ::testing::TestParamInfo<CliffCase>& info) { return info.param.Name; });

TEST_F(GribPhysics, TheOverrideMaskClearsOnlyItsBits)
{
    BuildGround();
    ZNGribLogicEntity* grib = StandingGrib();
    SendIntToGrib(grib, "Grib.OverridePhysics", 4);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Override);
    // -12 is ~11, which has each bit set but 1, 2 and 8. Taken as a mask on the 4 set above it
    // leaves 4, so the Grib stays overridden.
    SendIntToGrib(grib, "Grib.OverridePhysics", -12);
    EXPECT_EQ(Grib(0)->GetPhysicsOverride(), 4u);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Override);
    // A mask of 0 leaves no bit. Once the override is gone the Grib is put in the air, not back on
    // its feet, and the physics finds the ground from there.
    SendIntToGrib(grib, "Grib.OverridePhysics", 0);
    EXPECT_EQ(Grib(0)->GetPhysicsOverride(), 0u);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic);
    // Ending the turn clears the rope's, the jetpack's and the parachute's bits.
    SendIntToGrib(grib, "Grib.OverridePhysics", 8);
    grib->SetActive(false);
    EXPECT_EQ(Grib(0)->GetPhysicsOverride(), 0u);
}

// The controller rumbles the hard landings feel (light, heavy, duration).
std::vector<std::array<int32_t, 3>> gRumbles;

TEST_F(GribPhysics, HardLandingsTakeFallDamage)
{
    BuildGround();
    // The starter captures nothing, so it writes to the global list. The position is dropped, as
    // the checks don't need it.
    ZNSetRumbleStarter([](uint8_t light, uint8_t heavy, const XVector3&, int32_t ms) {
        gRumbles.push_back({light, heavy, ms});
    });
    struct Fall
    {
        float Speed;
        int32_t Damage;
    };
    // The three speeds lie below the harmful range, inside it and further up: 0.25 costs nothing,
    // 0.8 costs 6 and 1.3 costs 10.
    for (const Fall f : {Fall{-0.25f, 0}, Fall{-0.8f, 6}, Fall{-1.3f, 10}}) {
        gRumbles.clear();
        // From 5 units up even the slowest fall lands within the one tick run below: 0.25 * 20 ms
        // = 5 units, and gravity adds a little.
        AddGrib(0, {0, 5, 0});
        {
            GribDataContainer* d = EditGrib(0);
            // Written before the first tick, so the Grib falls at the given speed instead of being
            // set down as a newly spawned one is.
            d->SetPhysicsState(kGPS_Ballistic);
            d->SetVelocity({0, f.Speed, 0});
            m_Edit.EndEdit();
        }
        RunTicks(1);
        EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ambulatory) << f.Speed;
        EXPECT_EQ(Pool(0, kDamageFall), f.Damage) << f.Speed;
        // Each landing that hurts is felt on the heavy motor for half a second.
        const std::vector<std::array<int32_t, 3>> felt = {{0, 100, 500}}, none;
        EXPECT_EQ(gRumbles, f.Damage > 0 ? felt : none) << f.Speed;
        // The next fall uses slot 0 again, so this Grib's turn is ended and its task removed
        // first.
        m_Gribs.back()->SetActive(false);
        EXPECT_TRUE(ZefSucceeded(m_Gribs.back()->RemoveTask()));
        Pass(m_Time);
    }
    // The starter is shared by the whole program and is taken out again, or later tests would go
    // on filling the list.
    ZNSetRumbleStarter(nullptr);
}

TEST_F(GribPhysics, GentleSlopesAreLandedOnAndSteepOnesSlidDown)
{
    // The two normals lie on either side of 0.6, the border between a slope that can be stood on
    // and one that is slid down.
    for (const float normalY : {0.65f, 0.55f}) {
        // Tilting a slab whose middle is at y -5 and whose half thickness is 5 puts its surface at
        // -5 + 5 / normalY above the origin: about 2.7 for 0.65 and 4.1 for 0.55. The start height
        // adds 6 to that, so both Gribs fall the same way.
        BuildSlope(normalY);
        // A few units above the slope's surface at the origin, falling slowly.
        AddGrib(0, {0, -5.0f + 5.0f / normalY + 6.0f, 0}, 0, false);
        {
            GribDataContainer* d = EditGrib(0);
            d->SetPhysicsState(kGPS_Ballistic);
            d->SetVelocity({0, -0.05f, 0});
            m_Edit.EndEdit();
        }
        ZNGribPhysicsStateEnum after = kGPS_Ballistic;
        // Stops at the first state that is not flight, so the check sees how the Grib touched down
        // and not what it did later.
        for (int i = 0; i < 100 && after == kGPS_Ballistic; ++i) {
            RunTicks(1);
            after = Grib(0)->GetPhysicsState();
        }
        EXPECT_EQ(after, normalY > 0.6f ? kGPS_Ambulatory : kGPS_Sliding) << normalY;
        EXPECT_TRUE(ZefSucceeded(m_Gribs.back()->RemoveTask()));
        Pass(m_Time);
    }
}

TEST_F(GribPhysics, AGribInDeathThroesStaysThere)
{
    BuildGround();
    ZNGribLogicEntity* grib = StandingGrib();
    SendIntToGrib(grib, "Grib.KillNow", 0);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_DeathThroes);
    // Neither an override nor a strong push upwards may take a dying Grib out of this state,
    // although both change the state of a living one.
    SendIntToGrib(grib, "Grib.OverridePhysics", 1);
    grib->ImpulseGrib(1.0f, {0, 1, 0}, false);
    EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_DeathThroes);
    EXPECT_EQ(Count("Grib.LandDeath 0"), 1);
    // 151 ticks are just over three seconds. By then the death has run its course: the manager has
    // been asked once to unspawn the Grib, and its record is no longer active.
    RunTicks(151);
    EXPECT_EQ(Count("ZNGribManager.UnspawnGrib 0"), 1);
    EXPECT_FALSE(Grib(0)->GetActive());
}

TEST_F(GribPhysics, InputToAGribThatIsNotActiveMovesNothing)
{
    BuildGround();
    AddGrib(0, {0, 1, 0}, 0, false);
    // Two ticks let the Grib settle and come to rest, so any movement after this would come from
    // the input.
    RunTicks(2);
    const XVector3 before = Grib(0)->GetPosition();
    FloatMessage stick(Id("Input.MoveX"), 1.0f);
    // The message is still accepted; it just has no effect on a Grib whose turn it is not. The
    // position must stay exactly equal.
    EXPECT_TRUE(ZefSucceeded(m_Gribs.back()->HandleMessage(&stick)));
    RunTicks(10);
    EXPECT_EQ(Grib(0)->GetPosition(), before);
}

TEST_F(GribPhysics, KeysOverrideTheStickUnlessBothAreHeld)
{
    BuildGround();
    ZNGribLogicEntity* grib = StandingGrib();
    FloatMessage stick(Id("Input.MoveX"), 0.7f);
    EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&stick)));
    // A held left key counts as a full -1 and hides the stick's 0.7.
    SendToGrib(grib, "Input.MoveLeftPressed");
    RunTicks(1);
    EXPECT_FLOAT_EQ(Grib(0)->GetControlX(), -1.0f);
    // Left is still held, so the two keys cancel out and the stick's own value comes through
    // again.
    SendToGrib(grib, "Input.MoveRightPressed");
    RunTicks(1);
    EXPECT_FLOAT_EQ(Grib(0)->GetControlX(), 0.7f);
}

} // namespace

namespace {

// Which Grib the cameras were asked to follow in its flight.
class TrackingCameras : public ZNCameraDirector
{
public:
    int32_t GetCurrentCameraKind() override { return -1; }
    void NetLogCurrentCam() override {}
    bool GetCurrentCameraState(ZNLogicalCameraState*) override { return false; }
    // Keeps the slots in the order of the calls, so a test sees whether the cameras were asked,
    // how often and for whom.
    void TrackFlyingGrib(int32_t slot) override { m_Tracked.push_back(slot); }
    std::vector<int32_t> m_Tracked;
};

} // namespace

// A Grib facing +x pushed into the ground shows where the blow came from; the cameras follow the
// push unless the caller says not to.
TEST_F(GribPhysics, APushIntoTheGroundPlaysTheHitFromItsSideAndTheCamerasFollow)
{
    struct Case
    {
        const char* Name;
        XVector3 Direction;
        bool Track;
        const char* Clip;
    };
    // The direction is where the push goes, so the blow comes from the opposite side: the Grib
    // faces +x, and a push towards -x struck it in front. Each has a downward part to press it
    // into the ground. The push straight down has no side and falls back to the front clip. The
    // case from the right also turns tracking off.
    const Case cases[] = {
        {"from in front", {-1, -1, 0}, true, "HitFront"},      {"from behind", {1, -1, 0}, true, "HitBack"},
        {"from the left", {0, -1, 1}, true, "HitLeft"},        {"from the right", {0, -1, -1}, false, "HitRight"},
        {"from straight above", {0, -1, 0}, true, "HitFront"},
    };
    BuildGround();
    TrackingCameras cameras;
    // The director is a local object known to the program by pointer, so it is taken out at the
    // end of the test, before it goes out of scope.
    ZNSetCameraDirector(&cameras);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        cameras.m_Tracked.clear();
        ZNGribLogicEntity* grib = StandingGrib();
        EditGrib(0)->SetSupportNormal({0, 1, 0}); // on level ground
        m_Edit.EndEdit();
        grib->ImpulseGrib(0.1f, c.Direction, c.Track);
        // The ground takes the downward part of the push, so the Grib slides along it instead of
        // flying off.
        EXPECT_EQ(Grib(0)->GetPhysicsState(), kGPS_Sliding);
        EXPECT_STREQ(grib->GetRequestedClip().c_str(), c.Clip);
        EXPECT_EQ(cameras.m_Tracked, c.Track ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        EXPECT_TRUE(ZefSucceeded(m_Gribs.back()->RemoveTask()));
        Pass(m_Time);
    }
    // A Grib already flying fast is pushed on without the cameras being asked again.
    ZNGribLogicEntity* grib = StandingGrib();
    // The first push sends the Grib into fast flight and may well call the cameras. The list is
    // cleared after it, so what is checked belongs to the second push alone.
    grib->ImpulseGrib(1.0f, {0, 1, 0}, true);
    ASSERT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic);
    cameras.m_Tracked.clear();
    grib->ImpulseGrib(1.0f, {0, 1, 0}, true);
    EXPECT_TRUE(cameras.m_Tracked.empty());
    ZNSetCameraDirector(nullptr);
}

// A nailed Grib struck from beyond the blast's land radius stays nailed and shows the nailed hit.
TEST_F(GribPhysics, ANailedGribHitFromAfarPlaysTheNailedHit)
{
    BuildGround();
    ZNGribLogicEntity* grib = StandingGrib();
    EditGrib(0)->SetFlags(kGribPinned | kGribNailed);
    m_Edit.EndEdit();
    // The Grib faces +x, so 20 units towards -x is behind its back, which is why the back clip is
    // expected.
    const XVector3 behind = Grib(0)->GetPosition() - XVector3{20, 0, 0};
    ExplosionMessage explosion(behind, behind, {0, 1, 0}, 10.0f, 0.0f, 50.0f, 0.0f, 0.0f, 1000, 0, 0);
    explosion.m_Id = Id("Explosion");
    EXPECT_TRUE(ZefSucceeded(grib->HandleMessage(&explosion)));
    EXPECT_STREQ(grib->GetRequestedClip().c_str(), "NailedHitBack");
    EXPECT_NE(Grib(0)->GetFlags() & kGribNailed, 0u);
}

// Pushes of sizes no weapon gives, on a standing Grib and on one in flight: the Grib leaves at no
// more than the fastest push and every position and velocity stays finite while it flies; a push
// whose direction is no number moves nothing.
TEST_F(GribPhysics, HostilePushesLeaveEveryPositionAndVelocityFinite)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    struct Case
    {
        const char* Name;
        float Magnitude;
        XVector3 Direction;
        bool Moves;
    };
    // Squaring 1e37 or 3e38 goes beyond the largest float, about 3.4e38, so a length worked out
    // the plain way would turn infinite. The last two rows have a direction that is itself not
    // finite, and such a push is to be ignored.
    const Case cases[] = {
        {"magnitude 1e37 upwards", 1e37f, {0, 1, 0}, true},
        {"magnitude 1e37 sideways", 1e37f, {1, 0.1f, 0}, true},
        {"direction 3e38 3e38 0", 1.0f, {3e38f, 3e38f, 0}, true},
        {"largest float both", big, {big, big, big}, true},
        {"largest float into the ground", big, {big, -big, 0}, true},
        {"direction no number", 1.0f, {nan, 0, 0}, false},
        {"direction infinite", 1.0f, {0, inf, 0}, false},
    };
    BuildGround();
    for (const bool flying : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (flying ? ", in flight" : ", standing"));
            ZNGribLogicEntity* grib = StandingGrib();
            if (flying) {
                // A small push lifts the Grib off the ground, so the hostile one meets a Grib that
                // already has a speed.
                grib->ImpulseGrib(0.05f, {0, 1, 0}, false);
                RunTicks(1);
                ASSERT_EQ(Grib(0)->GetPhysicsState(), kGPS_Ballistic);
            }
            // In flight this is not zero, so an ignored push has to leave the old speed as it was,
            // not clear it.
            const XVector3 before = Grib(0)->GetVelocity();
            grib->ImpulseGrib(c.Magnitude, c.Direction, false);
            const XVector3 pushed = Grib(0)->GetVelocity();
            ASSERT_TRUE(IsFiniteVector(pushed));
            // The fastest push is 10 units per millisecond; its square is 100, with a little room
            // for rounding.
            EXPECT_LE(pushed.LengthSquared(), 100.01f);
            if (!c.Moves)
                EXPECT_EQ(pushed, before);
            // At speed 10 a Grib covers 200 units in one tick and soon leaves the land. Each of
            // the 200 ticks is checked, as a value could still overflow during the flight and not
            // at the push.
            for (int tick = 0; tick < 200; ++tick) {
                RunTicks(1);
                ASSERT_TRUE(IsFiniteVector(Grib(0)->GetPosition())) << tick;
                ASSERT_TRUE(IsFiniteVector(Grib(0)->GetVelocity())) << tick;
            }
            // Slot 0 is used again by the next case, which has to start from a fresh Grib.
            EXPECT_TRUE(ZefSucceeded(m_Gribs.back()->RemoveTask()));
            Pass(m_Time);
        }
    }
}
