// The match clocks: counting down in 10 ms steps (twice per 20 ms tick), the time-outs sent once,
// the holds (pause, round and turn pauses, a scripted camera flight, a gun between its shots),
// the hot seat ended by input, the retreat call, doubling the turn time, and the same schedule
// however the frames fall.
#include "tests/code/brantle/rules/RulesFixture.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNMatchTimers.h"
#include "code/brantle/rules/TimerLogicEntity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs a real TimerLogicEntity on the test kernel and watches it through the data values it writes
// and the messages it sends. A test sets a length such as TurnTime, sends the start message that
// loads it into the remaining time, and moves the clock with Steps; Heard and Count then tell
// which time-outs were sent. SetUp takes the entity's first step at time 0, so that afterwards one
// pass of 10 ms is one step. The schedule test and the test without data values build kernels of
// their own, because they need other frame lengths or an empty data store.
class TimerTest : public RulesFixture
{
protected:
    void SetUp() override
    {
        RulesFixture::SetUp();
        m_Timer = static_cast<TimerLogicEntity*>(TimerLogicEntity::sClass.CreateInstance());
        ASSERT_NE(m_Kernel.m_Manager->AddTask(m_Timer.Get()), kNoTask);
        Pass(0); // its first step, due when it was added; from here on each 10 ms pass is one step
    }
    void TearDown() override
    {
        // The test's reference goes before the base fixture is taken down. One test has already
        // cleared it by then, and clearing it twice does no harm.
        m_Timer = nullptr;
        RulesFixture::TearDown();
    }
    // Passes of 10 ms: one clock step each.
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            Pass(m_Time + TimerLogicEntity::kStepMs);
    }
    uint32_t Elapsed() const
    {
        uint32_t elapsed = 0;
        // In spite of its name the call fills a whole uint32_t: values such as 150 and 500 are
        // read through it.
        EXPECT_EQ(ZNGetDataBool("ElapsedRoundTime", &elapsed), S_OK);
        return elapsed;
    }

    ZefPtr<TimerLogicEntity> m_Timer;
};

TEST_F(TimerTest, TheTurnClockCountsDownAndTimesOutOnce)
{
    SetInt("TurnTime", 30000);
    Send("Timer.StartTurn");
    EXPECT_EQ(Int("TurnTimeRemaining"), 30000);
    // The display mode follows the clock started last: 2 for the turn, 1 for the hot seat, 0 for
    // the retreat and the wait after an activity.
    EXPECT_EQ(Int("ClockDisplayMode"), 2);
    Steps(1);
    EXPECT_EQ(Int("TurnTimeRemaining"), 29990);
    // Together with the step above that makes 3000 steps of 10 ms, exactly the 30000 ms. The clock
    // then stands at 0 but is still running; the time-out takes one step more, so a length of N ms
    // ends on step N / 10 + 1.
    Steps(2999);
    EXPECT_EQ(Int("TurnTimeRemaining"), 0);
    EXPECT_TRUE(m_Timer->IsTurnRunning());
    EXPECT_EQ(Count("Timer.TurnTimedOut"), 0);
    Steps(1); // the step that would make it negative
    EXPECT_EQ(Int("TurnTimeRemaining"), 0);
    EXPECT_FALSE(m_Timer->IsTurnRunning());
    EXPECT_EQ(Heard(), std::vector<std::string>{"Timer.TurnTimedOut"});
    Steps(100);
    EXPECT_EQ(Count("Timer.TurnTimedOut"), 1);
}

// The two groups treat a missing length differently. Round and turn simply do not start, while the
// hot seat, the wait after an activity and the retreat time out at once, so that whoever waits for
// their message is not left hanging.
TEST_F(TimerTest, ClocksOfNoLengthDoNotRunButWaitsReportAtOnce)
{
    Send("Timer.StartGame");
    Send("Timer.StartTurn");
    EXPECT_FALSE(m_Timer->IsRoundRunning());
    EXPECT_FALSE(m_Timer->IsTurnRunning());
    EXPECT_TRUE(Heard().empty());
    Send("Timer.StartHotSeatTimer");
    Send("Timer.StartPostActivity");
    Send("Timer.StartRetreatTimer");
    // No step has passed since the start messages, so the time-outs were sent while these were
    // being handled, and in the same order.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Timer.HotSeatTimedOut", "Timer.PostActivityTimedOut",
                                                 "Timer.RetreatTimedOut"}));
    // No round limit: the game never times out, but its elapsed time grows.
    const uint32_t before = Elapsed();
    // 50 steps of 10 ms add 500 ms, although the round clock itself is not running.
    Steps(50);
    EXPECT_EQ(Elapsed(), before + 500);
    EXPECT_EQ(Count("Timer.GameTimedOut"), 0);
}

TEST_F(TimerTest, AClockLongerThanItsLimitIsRefusedAndRunsTheLimit)
{
    // A turn refused its length still times out, at the limit.
    SetInt("TurnTime", INT32_MAX);
    {
        KernelLogCapture log;
        Send("Timer.StartTurn");
    }
    // The limit of 600000 ms takes 60000 steps to reach 0, and the following step sends the
    // time-out.
    Steps(60000);
    EXPECT_EQ(Count("Timer.TurnTimedOut"), 0);
    Steps(1);
    EXPECT_EQ(Count("Timer.TurnTimedOut"), 1);
    // One start of a clock: the length written, the remaining time expected after the start, and
    // the exact log text, which is empty when the length is accepted.
    struct Case
    {
        const char* length;
        const char* start;
        const char* remaining;
        int32_t set, runs;
        const char* log;
    };
    // The turn's limit is tried from both sides: 600000 is accepted in silence, while the retreat
    // is refused at 600001, one past the same limit. The round may run far longer, up to 86400000
    // ms, which is 24 hours.
    const Case cases[] = {
        {"TurnTime", "Timer.StartTurn", "TurnTimeRemaining", INT32_MAX, 600000,
         "TimerLogicEntity: refused TurnTime 2147483647 ms; the clock runs 600000 ms, its most\n"},
        {"TurnTime", "Timer.StartTurn", "TurnTimeRemaining", 600000, 600000, ""},
        {"RoundTime", "Timer.StartGame", "RoundTimeRemaining", INT32_MAX, 86400000,
         "TimerLogicEntity: refused RoundTime 2147483647 ms; the clock runs 86400000 ms, its most\n"},
        {"RetreatTime", "Timer.StartRetreatTimer", "RetreatTimeRemaining", 600001, 600000,
         "TimerLogicEntity: refused RetreatTime 600001 ms; the clock runs 600000 ms, its most\n"},
        {"PostActivityTime", "Timer.StartPostActivity", "PostActivityTimeRemaining", INT32_MAX, 600000,
         "TimerLogicEntity: refused PostActivityTime 2147483647 ms; the clock runs 600000 ms, its most\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, made before the start message, so that the comparison of
        // the whole text sees the lines of this start alone.
        KernelLogCapture log;
        SetInt(c.length, c.set);
        Send(c.start);
        EXPECT_EQ(Int(c.remaining), c.runs) << c.length;
        EXPECT_EQ(log.m_Text, c.log);
    }
}

TEST_F(TimerTest, TheRoundClockEndsTheGameOnce)
{
    SetInt("RoundTime", 100);
    Send("Timer.StartGame");
    EXPECT_EQ(Elapsed(), 0u);
    EXPECT_EQ(Int("RoundTimeRemaining"), 100);
    // Ten steps bring the round to exactly 0, which is not yet the end; the time-out comes with
    // the first of the five steps that follow.
    Steps(10);
    EXPECT_EQ(Count("Timer.GameTimedOut"), 0);
    Steps(5);
    EXPECT_EQ(Count("Timer.GameTimedOut"), 1);
    EXPECT_EQ(Int("RoundTimeRemaining"), 0);
    // Elapsed time goes on after the round has timed out: all 15 steps count, not just the 10 that
    // fitted in the round.
    EXPECT_EQ(Elapsed(), 150u);
}

// One case of the doubling: whether a turn is started first, the time it has left, and the time
// expected afterwards.
struct DoubleCase
{
    const char* Name;
    bool Running;
    int32_t Remaining;
    int32_t Doubled;
};

// googletest finds this overload through the argument's namespace and prints the case's name in
// its messages instead of the raw bytes of the struct.
void PrintTo(const DoubleCase& c, std::ostream* os)
{
    *os << c.Name;
}

// Adds a parameter to the TimerTest fixture, so each case gets a new timer and data values from
// SetUp.
class DoubleTurnTimeTest : public TimerTest, public ::testing::WithParamInterface<DoubleCase>
{
};

TEST_P(DoubleTurnTimeTest, DoublesTheRunningTurnUpTo99Seconds)
{
    const DoubleCase& c = GetParam();
    SetInt("TurnTime", 1000);
    if (c.Running)
        Send("Timer.StartTurn");
    // Written after the start message, which would otherwise replace it with the 1000 ms of
    // TurnTime.
    SetInt("TurnTimeRemaining", c.Remaining);
    // Starting the turn set the mode to 2. Putting it to 0 here lets the last check show that
    // doubling the time does not touch the display.
    SetInt("ClockDisplayMode", 0);
    Send("GameLogic.DoubleTurnTime");
    EXPECT_EQ(Int("TurnTimeRemaining"), c.Doubled);
    EXPECT_EQ(Int("ClockDisplayMode"), 0);
}

// The cap applies to the doubled value: 60000 would give 120000 and becomes 99000, while 49500
// gives exactly 99000. INT32_MAX cannot be doubled in 32 bits, so the limit must hold without an
// overflow on the way, and INT32_MIN must come back unchanged for the same reason.
const DoubleCase kDoubleCases[] = {
    {"SixtySecondsCapped", true, 60000, 99000}, {"FortySeconds", true, 40000, 80000},
    {"ExactlyAtTheCap", true, 49500, 99000},    {"LargestValue", true, INT32_MAX, 99000},
    {"NoTurnRunning", false, 40000, 40000},     {"NegativeStaysInRange", true, INT32_MIN, INT32_MIN},
};

// The names become part of the test names, so they must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Cases, DoubleTurnTimeTest, ::testing::ValuesIn(kDoubleCases),
                         [](const ::testing::TestParamInfo<DoubleCase>& info) { return info.param.Name; });

TEST_F(TimerTest, TheNextPlayersFirstInputEndsTheHotSeat)
{
    SetInt("HotSeatTime", 5000);
    SetInt("TurnTime", 1000);
    Send("Input.SomeInputFrom"); // outside the hot seat: nothing
    EXPECT_TRUE(Heard().empty());
    // The turn is started first so that the hot seat has a running clock to hold back.
    Send("Timer.StartTurn");
    Send("Timer.StartHotSeatTimer");
    EXPECT_TRUE(m_Timer->IsHotSeatRunning());
    EXPECT_EQ(ZNGetMatchTimers()->IsHotSeatRunning(), true);
    EXPECT_EQ(Int("ClockDisplayMode"), 1);
    // Ten steps take 100 ms from the hot seat, 5000 to 4900, and nothing from the turn.
    Steps(10);
    EXPECT_EQ(Int("HotSeatTimeRemaining"), 4900);
    EXPECT_EQ(Int("TurnTimeRemaining"), 1000); // the hot seat suspends the turn
    Send("Input.SomeInputFrom");
    EXPECT_FALSE(m_Timer->IsHotSeatRunning());
    EXPECT_EQ(Int("HotSeatTimeRemaining"), 0);
    EXPECT_EQ(Heard(), std::vector<std::string>{"Timer.HotSeatTimedOut"});
    // The hot seat is over, so a further input must not send the time-out again.
    Send("Input.SomeInputFrom");
    EXPECT_EQ(Count("Timer.HotSeatTimedOut"), 1);
    // The turn resumes from the full 1000 ms it was held at, so one step leaves 990.
    Steps(1);
    EXPECT_EQ(Int("TurnTimeRemaining"), 990);
}

// Stands in for the HUD's hot-seat countdown, under its class GUID.
class HotSeatCountdown : public Entity
{
    ZEF_DECLARE_CLASS(HotSeatCountdown, Entity, "{129b8f8a-04a0-4c81-9834-bb7479ad865b}")
};
ZEF_IMPLEMENT_CLASS(HotSeatCountdown, Entity)

int CountdownsUnder(TaskManager* manager, TaskId parent)
{
    int count = 0;
    for (TaskId child = manager->GetFirstChildTask(parent); child != 0; child = manager->GetNextSiblingTask(child))
        count += manager->GetTask(child) != nullptr && manager->GetTask(child)->GetClass() == &HotSeatCountdown::sClass;
    return count;
}

TEST_F(TimerTest, TheHotSeatShowsOneCountdownAtATime)
{
    SetInt("HotSeatTime", 3000);
    Send("Timer.StartHotSeatTimer");
    Send("Timer.StartHotSeatTimer"); // a second start restarts the clock, not the display
    EXPECT_EQ(CountdownsUnder(m_Kernel.m_Manager.Get(), m_Timer->GetTaskId()), 1);
    Steps(10);
    // By now the clock has run down to 2900; the new start must bring back the full 3000 and still
    // leave a single countdown.
    Send("Timer.StartHotSeatTimer");
    EXPECT_EQ(Int("HotSeatTimeRemaining"), 3000);
    EXPECT_EQ(CountdownsUnder(m_Kernel.m_Manager.Get(), m_Timer->GetTaskId()), 1);
}

// A retreat length and the number of times the call must be heard while it runs out.
struct RetreatCase
{
    const char* Name;
    int32_t RetreatTime;
    int Calls;
};

void PrintTo(const RetreatCase& c, std::ostream* os)
{
    *os << c.Name;
}

class RetreatCallTest : public TimerTest, public ::testing::WithParamInterface<RetreatCase>
{
};

// The call is tied to the clock standing at the call time, and must be heard on that very step and
// not one earlier. The time-out follows in every case, with or without a call.
TEST_P(RetreatCallTest, TheRetreatCallSoundsOnceAsTheClockPassesFourSeconds)
{
    const RetreatCase& c = GetParam();
    SetInt("RetreatTime", c.RetreatTime);
    Send("Timer.StartRetreatTimer");
    EXPECT_EQ(Int("ClockDisplayMode"), 0);
    // For 5000 ms and a call at 4000 ms this is 1000 / 10 = 100 steps.
    const int stepsToCall = (c.RetreatTime - TimerLogicEntity::kRetreatCallTime) / TimerLogicEntity::kStepMs;
    // Without a call there is no step to aim at: for 3000 ms the number above is even negative.
    if (c.Calls > 0) {
        Steps(stepsToCall - 1);
        EXPECT_EQ(Count("Acting.Trigger 46 127"), 0);
        Steps(1);
        EXPECT_EQ(Count("Acting.Trigger 46 127"), 1);
    }
    // Goes 100 ms past the full length, which leaves room for the extra step that a clock at 0
    // needs to time out.
    RunUntil(m_Time + uint32_t(c.RetreatTime) + 100);
    EXPECT_EQ(Count("Acting.Trigger 46 127"), c.Calls);
    EXPECT_EQ(Count("Timer.RetreatTimedOut"), 1);
    EXPECT_EQ(Heard().back(), "Timer.RetreatTimedOut");
}

// From 4005 the clock goes straight to 3995 and does not stand at 4000, so no call is expected,
// and 3000 starts below it.
const RetreatCase kRetreatCases[] = {
    {"FiveSeconds", 5000, 1},
    {"JustOverFour", 4005, 0},
    {"ThreeSeconds", 3000, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, RetreatCallTest, ::testing::ValuesIn(kRetreatCases),
                         [](const ::testing::TestParamInfo<RetreatCase>& info) { return info.param.Name; });

TEST_F(TimerTest, PausingTheGameHoldsEveryClockAndTheRoundPauseOnlyTheRound)
{
    SetInt("RoundTime", 60000);
    SetInt("TurnTime", 30000);
    Send("Timer.StartGame");
    Send("Timer.StartTurn");
    Send("GameLogic.PauseGame");
    // 20 steps are 200 ms, which would show in all three values if the game's pause let a clock
    // through.
    Steps(20);
    EXPECT_EQ(Int("RoundTimeRemaining"), 60000);
    EXPECT_EQ(Int("TurnTimeRemaining"), 30000);
    EXPECT_EQ(Elapsed(), 0u);
    Send("GameLogic.ResumeGame");
    Send("GameLogic.RoundTime.Pause");
    // The round's pause holds its elapsed time as well, while the turn goes on from 30000 to
    // 29800.
    Steps(20);
    EXPECT_EQ(Int("RoundTimeRemaining"), 60000);
    EXPECT_EQ(Int("TurnTimeRemaining"), 29800);
    EXPECT_EQ(Elapsed(), 0u);
    Send("GameLogic.RoundTime.Resume");
    Send("GameLogic.TurnTime.Pause");
    // Now the other way round: the round loses 200 ms and the elapsed time gains as much, while
    // the turn stays at 29800.
    Steps(20);
    EXPECT_EQ(Int("RoundTimeRemaining"), 59800);
    EXPECT_EQ(Int("TurnTimeRemaining"), 29800);
    EXPECT_EQ(Elapsed(), 200u);
    Send("GameLogic.TurnTime.Resume");
    Steps(1);
    EXPECT_EQ(Int("TurnTimeRemaining"), 29790);
}

// A held turn clock lets the retreat clock run.
TEST_F(TimerTest, AHeldTurnLetsTheRetreatRun)
{
    SetInt("TurnTime", 30000);
    SetInt("RetreatTime", 3000);
    Send("Timer.StartTurn");
    Send("Timer.StartRetreatTimer");
    Send("GameLogic.TurnTime.Pause");
    // The turn clock is still started but held, so the 100 ms come off the retreat alone.
    Steps(10);
    EXPECT_EQ(Int("TurnTimeRemaining"), 30000);
    EXPECT_EQ(Int("RetreatTimeRemaining"), 2900);
    Send("GameLogic.Turn.Started"); // a new turn stops the retreat
    Steps(10);
    // The stopped clock keeps its last value, unlike the hot seat, which goes to 0 when an input
    // ends it.
    EXPECT_EQ(Int("RetreatTimeRemaining"), 2900);
    EXPECT_FALSE(m_Timer->IsRetreatRunning());
}

TEST_F(TimerTest, ACameraFlightHoldsTheGamesTimeButNotTheWaits)
{
    FakeCameraDirector cameras;
    ZNSetCameraDirector(&cameras);
    SetInt("RoundTime", 60000);
    SetInt("TurnTime", 30000);
    SetInt("PostActivityTime", 2000);
    SetInt("RetreatTime", 3000);
    Send("Timer.StartGame");
    Send("Timer.StartTurn");
    EXPECT_EQ(cameras.m_NetLogs, 1);
    // From here on the current camera is a flight along a path, which holds the round, the turn
    // and the elapsed time.
    cameras.m_Kind = kCameraKindPath;
    Send("Timer.StartRetreatTimer"); // runs while the flight holds the turn
    Steps(10);
    EXPECT_EQ(Int("RoundTimeRemaining"), 60000);
    EXPECT_EQ(Int("TurnTimeRemaining"), 30000);
    EXPECT_EQ(Elapsed(), 0u);
    EXPECT_EQ(Int("RetreatTimeRemaining"), 2900);
    Send("Timer.StartPostActivity");
    // The wait after an activity counts on during the flight as the retreat did, from 2000 to
    // 1900.
    Steps(10);
    EXPECT_EQ(Int("PostActivityTimeRemaining"), 1900);
    cameras.m_Kind = 3; // another kind of camera: time runs again
    Steps(1);
    EXPECT_EQ(Int("RoundTimeRemaining"), 59990);
    EXPECT_EQ(Elapsed(), 10u);
}

TEST_F(TimerTest, AGunBetweenItsShotsHoldsOnlyTheTurn)
{
    SetInt("RoundTime", 60000);
    SetInt("TurnTime", 30000);
    Send("Timer.StartGame");
    Send("Timer.StartTurn");
    ZNSetGunBetweenShots(true);
    // The 100 ms come off the round but not off the turn.
    Steps(10);
    EXPECT_EQ(Int("TurnTimeRemaining"), 30000);
    EXPECT_EQ(Int("RoundTimeRemaining"), 59900);
    // The flag is set through a free function and not on the timer, so it is put back by hand.
    ZNSetGunBetweenShots(false);
    Steps(10);
    EXPECT_EQ(Int("TurnTimeRemaining"), 29900);
}

TEST_F(TimerTest, TheWaitAfterAMissedShotCallsTheMiss)
{
    SetInt("PostActivityTime", 1000);
    SetInt("Turn.Boring", 1);
    Send("Timer.StartPostActivity");
    EXPECT_EQ(Count("Acting.Trigger 30 127"), 0); // no payload was fired
    // The miss is called only when both values are set: a boring turn in which a payload was
    // fired. The second start message also begins the wait afresh.
    SetInt("Turn.PayloadFired", 1);
    Send("Timer.StartPostActivity");
    EXPECT_EQ(Count("Acting.Trigger 30 127"), 1);
    EXPECT_TRUE(m_Timer->IsPostActivityRunning());
    // 1000 ms are 100 steps, and one more sends the time-out.
    Steps(101);
    EXPECT_EQ(Count("Timer.PostActivityTimedOut"), 1);
}

// The script may start the next turn from inside the time-out: the new turn keeps its time.
TEST_F(TimerTest, ATurnStartedFromTheTimeOutKeepsItsTime)
{
    SetInt("TurnTime", 20);
    Send("Timer.StartTurn");
    int16_t timedOut = -1;
    ASSERT_EQ(m_Registry->FindMessage("Timer.TurnTimedOut", &timedOut), S_OK);
    int16_t startTurn = -1;
    ASSERT_EQ(m_Registry->FindMessage("Timer.StartTurn", &startTurn), S_OK);
    auto script = MakeTask<SvcBeta>("script");
    bool restarted = false;
    // The handler plays the level script. It refers to the locals of this test, and the restarted
    // flag limits it to the first time-out, so a second one would not start yet another turn.
    script->m_OnMessage = [&](RecordingTask<Service>*, TaskMessage* message) {
        if (message->GetId() == uint16_t(timedOut) && !restarted) {
            restarted = true;
            EXPECT_EQ(ZNSetDataInt("TurnTime", 5000), S_OK);
            TaskMessage start{uint16_t(startTurn)};
            EXPECT_EQ(MessageRegistrationService::SendMessage(&start), S_OK);
        }
        return S_OK;
    };
    m_Kernel.m_Manager->AddTask(script.Get());
    MessageInterestHolder interest;
    const uint16_t id = uint16_t(timedOut);
    ASSERT_EQ(m_Registry->RegisterInterest(script.Get(), &id, &interest), S_OK);
    // 20 ms go to 10, then to 0, and the third step times out. The script's new turn is loaded
    // during that step, so the timer must not write 0 or stop the turn after sending its message,
    // or the 5000 would be lost.
    Steps(3);
    EXPECT_TRUE(restarted);
    EXPECT_TRUE(m_Timer->IsTurnRunning());
    EXPECT_EQ(Int("TurnTimeRemaining"), 5000);
}

TEST_F(TimerTest, TheClocksAreReachedThroughTheMatchTimersWhileTheEntityLives)
{
    ZNMatchTimers* timers = ZNGetMatchTimers();
    ASSERT_EQ(timers, static_cast<ZNMatchTimers*>(m_Timer.Get()));
    Send("Timer.StartGame"); // elapsed time from 0
    EXPECT_EQ(TimerLogicEntity::Get(), m_Timer.Get());
    // Setting a remaining time through the interface also switches the display to that clock, as
    // the start messages do.
    timers->SetTurnTimeRemaining(12000);
    EXPECT_EQ(timers->GetTurnTimeRemaining(), 12000);
    EXPECT_EQ(Int("ClockDisplayMode"), 2);
    timers->SetHotSeatTimeRemaining(3000);
    EXPECT_EQ(Int("ClockDisplayMode"), 1);
    timers->SetPostActivityTimeRemaining(2000);
    EXPECT_EQ(Int("ClockDisplayMode"), 0);
    timers->SetRoundTimeRemaining(7);
    EXPECT_EQ(Int("RoundTimeRemaining"), 7);
    timers->AddElapsedRoundTime(0xFFFFFFFFu); // unsigned: wraps, never traps
    // From 0 the sum is 4294967295 + 11, which wraps at 2 to the power of 32 and leaves 10.
    timers->AddElapsedRoundTime(11);
    EXPECT_EQ(Elapsed(), 10u);
    SetInt("TurnTime", 100);
    Send("Timer.StartTurn");
    timers->StopAllTimers();
    EXPECT_FALSE(m_Timer->IsTurnRunning());
    // The kernel gives up its reference first and the test its own after that; only then must both
    // ways of reaching the timer answer null.
    m_Kernel.m_Manager->RemoveTask(m_Timer->GetTaskId());
    m_Kernel.m_Manager->ReleaseRemovedTasks();
    m_Timer = nullptr;
    EXPECT_EQ(ZNGetMatchTimers(), nullptr);
    EXPECT_EQ(TimerLogicEntity::Get(), nullptr);
}

// Values a level script may write: clocks far outside their range time out without overflow.
TEST_F(TimerTest, ExtremeRemainingTimesTimeOutCleanly)
{
    SetInt("TurnTime", 100);
    SetInt("RoundTime", 100);
    Send("Timer.StartGame");
    Send("Timer.StartTurn");
    // Written after the starts, which would load 100 again. Taking 10 from INT32_MIN does not fit
    // in 32 bits, so the step has to deal with such a value before it subtracts.
    SetInt("TurnTimeRemaining", INT32_MIN);
    SetInt("RoundTimeRemaining", INT32_MIN);
    Steps(1);
    // Within one step the round is handled before the turn, so the end of the game is heard first.
    // Both clocks are then put to 0.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"Timer.GameTimedOut", "Timer.TurnTimedOut"}));
    EXPECT_EQ(Int("TurnTimeRemaining"), 0);
    EXPECT_EQ(Int("RoundTimeRemaining"), 0);
}

TEST_F(TimerTest, EndingTheGameStopsEveryClock)
{
    SetInt("RoundTime", 1000);
    SetInt("TurnTime", 1000);
    SetInt("HotSeatTime", 1000);
    Send("Timer.StartGame");
    Send("Timer.StartTurn");
    Send("Timer.StartHotSeatTimer");
    Send("Timer.EndGame");
    // 200 steps are 2000 ms, twice each length, so any clock still running would have reported by
    // now.
    Steps(200);
    EXPECT_TRUE(Heard().empty());
    EXPECT_FALSE(m_Timer->IsRoundRunning() || m_Timer->IsTurnRunning() || m_Timer->IsHotSeatRunning());
}

// The clock's two steps per 20 ms tick run at the tick and 10 ms later, after the logic entities
// of the tick whose class names sort first, whatever the lengths of the frames.
std::string ScheduleWithFrames(uint32_t frameMs)
{
    XDataResourceManager* data = ZefGetDataResourceManager();
    // Only the elapsed time is put back into the empty store, since its changes are all this
    // function watches.
    EXPECT_EQ(data->Reset(), S_OK);
    EXPECT_EQ(data->AddResource(XString("ElapsedRoundTime"), uint32_t(0), 14, 0), S_OK);
    ZefPtr<DataUpdateHook> hook;
    // The hook runs when the value changes and adds it to the trace. Elapsed time grows from the
    // entity's first step without any start message, so each clock step leaves one entry.
    EXPECT_EQ(ZNRegisterDataUpdateHook(
                  "ElapsedRoundTime",
                  [](XDataResource* r, uintptr_t) -> int32_t {
                      KernelTrace() += "clock" + std::to_string(r->GetInt()) + " ";
                      return 0;
                  },
                  0, &hook),
              S_OK);
    std::string schedule;
    {
        KernelLogCapture quiet; // the clock's other data values are missing here
        KernelFixtureBase kernel;
        ZefPtr<TimerLogicEntity> timer(static_cast<TimerLogicEntity*>(TimerLogicEntity::sClass.CreateInstance()));
        auto logic = MakeTask<LogicAlpha>("logic");
        // A delay of one tick makes this entity run every 20 ms, next to the clock's two steps.
        logic->m_DefaultDelay = int32_t(TaskManager::kTickMs);
        // The timer is added first on purpose: the trace must still show the logic entity ahead of
        // it, so the order cannot come from the order of adding.
        kernel.m_Manager->AddTask(timer.Get());
        kernel.m_Manager->AddTask(logic.Get());
        for (uint32_t time = 0; time <= 100; time += frameMs)
            kernel.Pass(time);
        // Frames of 7 and 33 ms end at 98 and 99, so one last pass brings every schedule to the
        // same time. Frames of 10 and 20 have been there already, and the repeated pass must not
        // give them a different trace.
        kernel.Pass(100);
        schedule = KernelTrace();
        kernel.m_Manager->RemoveAllTasks();
    }
    // The hook is dropped before the value it watches is removed by the reset.
    hook = nullptr;
    EXPECT_EQ(data->Reset(), S_OK);
    return schedule;
}

TEST(TimerSchedule, TwoStepsPerTickInTheSameOrderHoweverTheFramesFall)
{
    const std::string byTicks = ScheduleWithFrames(20);
    // The clock's steps fall at 0, 10, 20 ms and so on, so clock20 belongs to 10 ms and comes
    // before logic@20. At a time they share, such as 20, the logic entity runs first.
    const std::string start = "logic@0 clock10 clock20 logic@20 clock30 clock40 logic@40 clock50 clock60 ";
    EXPECT_EQ(byTicks.substr(0, start.size()), start);
    EXPECT_EQ(ScheduleWithFrames(10), byTicks);
    EXPECT_EQ(ScheduleWithFrames(7), byTicks);
    // A frame of 33 ms covers several due steps at once; they must still run one by one in the
    // order of their times.
    EXPECT_EQ(ScheduleWithFrames(33), byTicks);
}

TEST(TimerWithoutData, StartsWithoutItsDataValuesAndLogsEachMissingOne)
{
    KernelFixtureBase kernel;
    // Capturing starts before the timer is added, because the missing values are reported while it
    // is being added.
    KernelLogCapture log;
    ZefPtr<TimerLogicEntity> timer(static_cast<TimerLogicEntity*>(TimerLogicEntity::sClass.CreateInstance()));
    ASSERT_NE(kernel.m_Manager->AddTask(timer.Get()), kNoTask);
    EXPECT_NE(log.m_Text.find("TimerLogicEntity: no data value 'TurnTimeRemaining'"), std::string::npos);
    uint32_t time = 0;
    for (int i = 0; i < 10; ++i) {
        time += 20;
        kernel.Pass(time);
    }
    timer->SetTurnTimeRemaining(5);
    // With no data value to hold it, the 5 just set is lost and the time reads as 0; neither call
    // may fail on the missing value.
    EXPECT_EQ(timer->GetTurnTimeRemaining(), 0);
    kernel.m_Manager->RemoveAllTasks();
}

} // namespace
