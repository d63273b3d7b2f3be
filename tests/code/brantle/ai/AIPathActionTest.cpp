/*
 * Drives a path action through a simulated Grib, one 20 ms update at a time, and checks what the
 * action does when moves complete, stall, wait or run out of time. Each test adds moves, issues
 * the first command itself and then ticks. A tick moves the Grib, may report the command as
 * completed, and then updates the action, which answers through the host interface. The host
 * records command codes, blockages and log lines, and these records are what the tests read.
 */
#include "code/brantle/ai/AIPathAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// A Grib that walks towards its walk target at a set speed (units per 20 ms update) and reports
// every command as completed on the next update, unless it is stuck.
class SimulatedGrib final : public AIPathFollowHost
{
public:
    // Nothing moves here: the command is only noted as pending, so the earliest it can complete is
    // the next Tick.
    void IssueGribCommand(int32_t code, const XVector3& target, const BallisticState*) override
    {
        Codes.push_back(code);
        Target = target;
        Pending = true;
    }
    void SelectUtility(int32_t utility) override { Utilities.push_back(utility); }
    XVector3 GetGribPosition() override { return Position; }
    bool IsGraphReady() override { return GraphReady; }
    // Falls as the clock runs and goes below zero once the turn is over.
    int32_t GetTurnTimeLeftMs() override { return TurnLeftMs - Clock; }
    bool AddPathFailedBlockage(const XVector3& position) override
    {
        // A squared distance below 2 means closer than about 1.41 units: a point 1 unit from an
        // earlier blockage is refused, one 2 units away is added.
        for (const XVector3& b : Blockages)
            if ((b - position).LengthSquared() < 2.0f)
                return false;
        Blockages.push_back(position);
        return true;
    }
    bool FindPath(const XVector3&, const XVector3& to, AIPathAction* path) override
    {
        // Each call gives a different midpoint (z 10, then 20, and so on), and a repath puts
        // exactly two moves on the path.
        path->AddMove({50, 0, 10.0f * float(++Detours)}, kMoveWalkRethink);
        path->AddMove(to, kMoveWalkRethink);
        return RepathWorks;
    }
    void SetCannotMove() override { CannotMove = true; }
    void Log(const char* text) override { Lines.push_back(text); }

    // One 20 ms update of the Grib and the action.
    void Tick(AIPathAction* action, int32_t* now)
    {
        *now += 20;
        // Advances by the same 20 as the caller's time, so the turn time left stays in step even
        // when a test starts now at 7000.
        Clock += 20;
        if (Pending && Wanders) {
            // Paces to and fro across 60 units: never stalled, never there.
            Position.x += Heading * Speed;
            // The turn comes after the step past the edge: at speed 2 the Grib reaches 32, flips,
            // and is back at 30 on the next update, so it cannot flip twice in a row.
            if (Position.x > 30.0f || Position.x < -30.0f)
                Heading = -Heading;
        } else if (Pending && !Stuck && !action->IsDone()) {
            const XVector3 d = Target - Position;
            const int32_t code = Codes.back();
            // Once the remaining distance is no more than one step the Grib snaps to the target.
            // This prevents overshoot and also keeps a zero distance from being divided by.
            if (code == 2 && d.LengthSquared() > Speed * Speed) {
                Position = Position + d * (Speed / d.Length());
            } else {
                if (code == 2)
                    Position = Target;
                // Cleared before the callback, so that a command issued from inside it stays
                // pending.
                Pending = false;
                action->OnCommandCompleted(this, *now);
            }
        }
        // A stuck Grib gets no completion call, so this is where the action has to notice a stall
        // or a passed deadline.
        action->Update(this, *now);
    }

    XVector3 Position = {0, 0, 0}, Target = {0, 0, 0};
    float Speed = 2.0f;
    float Heading = 1.0f;
    int Detours = 0;
    // The turn's time left when the clock was 0, and the clock (ms since).
    int32_t TurnLeftMs = 600000, Clock = 0;
    bool Wanders = false;
    bool Pending = false, Stuck = false, GraphReady = true, RepathWorks = true, CannotMove = false;
    std::vector<int32_t> Codes, Utilities;
    std::vector<XVector3> Blockages;
    std::vector<std::string> Lines;
};

TEST(AIPathActionTest, JumpsSendTheirCommandsInOrder)
{
    struct Case
    {
        int32_t kind;
        std::vector<int32_t> codes;
    };
    const Case cases[] = {
        {kMoveJumpForward, {5, 8, 11, 2, 0}},
        {kMoveJumpBackflip, {5, 9, 11, 2, 0}},
        {kMoveJumpUpNoAftertouch, {5, 10, 0}},
        {kMoveWalkRethink, {2, 0}},
    };
    for (const Case& c : cases) {
        SimulatedGrib grib;
        AIPathAction action;
        action.AddMove({10, 0, 0}, c.kind);
        int32_t now = 0;
        action.IssueNextCommand(&grib, now);
        // The walk of 10 units at 2 a tick takes five ticks; the bound of 50 ends the loop if an
        // action never finishes.
        for (int i = 0; i < 50 && !action.IsDone(); ++i)
            grib.Tick(&action, &now);
        EXPECT_TRUE(action.IsDone()) << PathMoveKindText(c.kind);
        EXPECT_EQ(grib.Codes, c.codes) << PathMoveKindText(c.kind);
    }
    EXPECT_STREQ(PathMoveKindText(13), "UNKNOWN MOVE TYPE");
    EXPECT_STREQ(PathMoveKindText(-1), "UNKNOWN MOVE TYPE");
}

TEST(AIPathActionTest, DelaysWaitTheirTime)
{
    SimulatedGrib grib;
    AIPathAction action;
    // The length of the delay travels in the x of the point: 500 means 500 ms.
    action.AddMove({500, 0, 0}, kMoveDelay);
    action.AddMove({10, 0, 0}, kMoveWalkRethink);
    int32_t now = 1000;
    action.IssueNextCommand(&grib, now);
    int32_t walkIssued = 0;
    for (int i = 0; i < 100 && !action.IsDone(); ++i) {
        grib.Tick(&action, &now);
        // Keeps the first update at which the walk was the latest command. If it is never issued,
        // walkIssued stays 0 and the check below fails with -1000.
        if (walkIssued == 0 && !grib.Codes.empty() && grib.Codes.back() == 2)
            walkIssued = now;
    }
    EXPECT_TRUE(action.IsDone());
    EXPECT_GE(walkIssued - 1000, 500);
}

TEST(AIPathActionTest, StalledWalksBlockRepathAndGiveUpOnTheThirdFailure)
{
    SimulatedGrib grib;
    grib.Stuck = true;
    AIPathAction action;
    action.AddMove({100, 0, 0}, kMoveWalkRethink);
    int32_t now = 0;
    action.IssueNextCommand(&grib, now);
    // Just over a second of standing still fails the move.
    for (int i = 0; i < 50; ++i)
        grib.Tick(&action, &now);
    // Fifty updates bring the time to exactly 1000 ms, which is not yet a stall; the 51st, at
    // 1020, is.
    EXPECT_EQ(action.GetRepathCount(), 0);
    grib.Tick(&action, &now);
    EXPECT_EQ(action.GetRepathCount(), 1);
    EXPECT_EQ(grib.Blockages.size(), 1u);
    // The failed walk is gone and the two moves from FindPath stand in its place.
    EXPECT_EQ(action.GetMoveCount(), 2);
    for (int i = 0; i < 1000 && !action.HasFailed(); ++i)
        grib.Tick(&action, &now);
    EXPECT_TRUE(action.HasFailed());
    EXPECT_TRUE(grib.CannotMove);
    EXPECT_EQ(grib.Lines.back(), "     Not able to repath");

    // A Grib that creeps without getting 20 away within two seconds fails too.
    SimulatedGrib creeping;
    // Moving a little on every update avoids the one-second stall, but 100 updates cover only 0.4
    // units, far short of 20.
    creeping.Speed = 0.004f;
    AIPathAction slow;
    slow.AddMove({100, 0, 0}, kMoveWalkRethink);
    now = 0;
    slow.IssueNextCommand(&creeping, now);
    for (int i = 0; i < 110 && slow.GetRepathCount() == 0; ++i)
        creeping.Tick(&slow, &now);
    EXPECT_EQ(slow.GetRepathCount(), 1);
    EXPECT_GT(now, 2000);
}

TEST(AIPathActionTest, FailuresWaitForTheGraphOrSkipTheMove)
{
    SimulatedGrib grib;
    grib.Stuck = true;
    grib.GraphReady = false;
    AIPathAction waiting;
    waiting.AddMove({100, 0, 0}, kMoveWalkRethink);
    int32_t now = 0;
    waiting.IssueNextCommand(&grib, now);
    // Four seconds is well past the stall time, yet without a ready graph the action neither fails
    // nor adds a blockage.
    for (int i = 0; i < 200; ++i)
        grib.Tick(&waiting, &now);
    EXPECT_TRUE(GetAIPathFollowState().WaitingForGraph);
    EXPECT_FALSE(waiting.HasFailed());
    EXPECT_TRUE(grib.Blockages.empty());

    SimulatedGrib skipper;
    skipper.Stuck = true;
    AIPathAction skip;
    skip.AddMove({100, 0, 0}, kMoveWalkSkip);
    skip.AddMove({0, 0, 100}, kMoveWalkRethink);
    now = 0;
    skip.IssueNextCommand(&skipper, now);
    // 1200 ms is enough for the first walk to stall and be dropped, but too short for the second
    // to stall as well.
    for (int i = 0; i < 60; ++i)
        skipper.Tick(&skip, &now);
    EXPECT_EQ(skip.GetMoveCount(), 1);
    EXPECT_EQ(skip.GetLastPoint().z, 100.0f);
    EXPECT_FALSE(skip.HasFailed());
}

// A walk that never stalls and never arrives still ends: it gets the turn's time less the reserve
// its search kept for the shot, then the Grib stops there and may not walk again this turn.
TEST(AIPathActionTest, AWalkEndsWithinItsAllowanceOfTheTurn)
{
    struct Case
    {
        const char* what;
        int32_t turnLeftMs;
        float reserve;
        int32_t allowanceMs;
    };
    // The reserve is in seconds and a negative one counts as none: 45000 - 10 * 1000 = 35000,
    // while 5000 - 10000 is held at 0.
    const Case cases[] = {
        {"the turn less the reserve", 45000, 10.0f, 35000},
        {"no reserve: the whole turn", 45000, -1.0f, 45000},
        {"a reserve longer than the turn: none", 5000, 10.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimulatedGrib grib;
        grib.Wanders = true;
        grib.TurnLeftMs = c.turnLeftMs;
        AIPathAction walk;
        walk.AddMove({1000, 0, 0}, kMoveWalkKeepTrying);
        walk.SetTimeReserve(c.reserve);
        int32_t now = 7000;
        walk.IssueNextCommand(&grib, now);
        ASSERT_TRUE(walk.HasDeadline());
        EXPECT_EQ(walk.GetDeadline(), 7000 + c.allowanceMs);
        for (int i = 0; i < 10000 && !walk.HasFailed(); ++i)
            grib.Tick(&walk, &now);
        ASSERT_TRUE(walk.HasFailed());
        // Together the two bounds pin the end to the first update past the deadline: 35020 ms for
        // an allowance of 35000.
        EXPECT_LE(now - 7000, c.allowanceMs + 20);
        EXPECT_GT(now - 7000, c.allowanceMs);
        EXPECT_EQ(walk.GetRepathCount(), 0);
        EXPECT_TRUE(grib.CannotMove);
        EXPECT_EQ(grib.Lines.back(), "     Out of time to walk, stopping here");
    }
}
} // namespace
