/*
 * Runs five countdown clocks of a match (round, turn, hot seat, post-activity, retreat) and a
 * count of elapsed round time, in fixed 10 ms steps. Messages start, stop or hold the clocks
 * through Handle: a start copies a length value into the matching remaining value and sets a
 * running flag. Update calls Step, which counts the running clocks down and broadcasts a time-out
 * when one runs out. The times are kept in named data values, the members hold only flags and
 * bindings, so StartUp must have bound the values before any clock can run.
 */
#include "code/brantle/rules/TimerLogicEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ActingTriggerMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefCore.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

ZEF_IMPLEMENT_CLASS(TimerLogicEntity, LogicEntity)

namespace {

// The timer constructed last; Get returns it.
TimerLogicEntity* gTimer = nullptr;

// The messages the clocks answer, in the order their interests are registered.
enum Handled
{
    kStartGame,
    kEndGame,
    kPauseGame,
    kResumeGame,
    kStartTurn,
    kEndTurn,
    kStartHotSeat,
    kEndHotSeat,
    kStartRetreat,
    kEndRetreat,
    kStartPostActivity,
    kSomeInputFrom,
    kDoubleTurnTime,
    kRoundPause,
    kRoundResume,
    kTurnPause,
    kTurnResume,
    kTurnStarted,
    kFirePressed,
    // Sizes the tables, and is also the index Handle ends with when no name matches.
    kHandledCount
};

// Indexed by Handled, so both lists must keep the same order. The static_assert in StartUp
// compares only the counts and does not notice two swapped entries.
MessageNameHandle sHandled[kHandledCount] = {
    {"Timer.StartGame", MessageNameHandle::kStatic},
    {"Timer.EndGame", MessageNameHandle::kStatic},
    {"GameLogic.PauseGame", MessageNameHandle::kStatic},
    {"GameLogic.ResumeGame", MessageNameHandle::kStatic},
    {"Timer.StartTurn", MessageNameHandle::kStatic},
    {"Timer.EndTurn", MessageNameHandle::kStatic},
    {"Timer.StartHotSeatTimer", MessageNameHandle::kStatic},
    {"Timer.EndHotSeatTimer", MessageNameHandle::kStatic},
    {"Timer.StartRetreatTimer", MessageNameHandle::kStatic},
    {"Timer.EndRetreatTimer", MessageNameHandle::kStatic},
    {"Timer.StartPostActivity", MessageNameHandle::kStatic},
    {"Input.SomeInputFrom", MessageNameHandle::kStatic},
    {"GameLogic.DoubleTurnTime", MessageNameHandle::kStatic},
    {"GameLogic.RoundTime.Pause", MessageNameHandle::kStatic},
    {"GameLogic.RoundTime.Resume", MessageNameHandle::kStatic},
    {"GameLogic.TurnTime.Pause", MessageNameHandle::kStatic},
    {"GameLogic.TurnTime.Resume", MessageNameHandle::kStatic},
    {"GameLogic.Turn.Started", MessageNameHandle::kStatic},
    {"Input.FirePressed", MessageNameHandle::kStatic},
};

MessageNameHandle sGameTimedOut("Timer.GameTimedOut", MessageNameHandle::kStatic);
MessageNameHandle sTurnTimedOut("Timer.TurnTimedOut", MessageNameHandle::kStatic);
MessageNameHandle sHotSeatTimedOut("Timer.HotSeatTimedOut", MessageNameHandle::kStatic);
MessageNameHandle sPostActivityTimedOut("Timer.PostActivityTimedOut", MessageNameHandle::kStatic);
MessageNameHandle sRetreatTimedOut("Timer.RetreatTimedOut", MessageNameHandle::kStatic);
MessageNameHandle sActingTrigger("Acting.Trigger", MessageNameHandle::kStatic);

// Indexed by the Value enumeration, in the same order; ClockLength also takes the names for its
// report from here.
const char* const kValueNames[] = {
    "RoundTime",
    "TurnTime",
    "HotSeatTime",
    "PostActivityTime",
    "RetreatTime",
    "RoundTimeRemaining",
    "TurnTimeRemaining",
    "HotSeatTimeRemaining",
    "PostActivityTimeRemaining",
    "RetreatTimeRemaining",
    "ElapsedRoundTime",
    "ClockDisplayMode",
};

// "ClockDisplayMode": the clock the HUD shows.
constexpr int32_t kShowTurn = 2;
constexpr int32_t kShowHotSeat = 1;
constexpr int32_t kShowOther = 0;

// The countdown display the HUD makes for the hot seat.
constexpr ZefGuid kHotSeatGraphicGuid = ZefMakeGuid("{129b8f8a-04a0-4c81-9834-bb7479ad865b}");

void SendActing(int32_t event)
{
    ZNBroadcastMessage<ActingTriggerMessage>(sActingTrigger, event, ActingTriggerMessage::kNoActor);
}

void NetLog(const char* text)
{
    // Does nothing without a network log, so callers need not check for one.
    if (ZNNetworkLog* log = ZNGetNetworkLog())
        log->Log(__FILE__, __LINE__, text);
}

// One 10 ms step of a countdown: the value 10 ms on, and whether it passed below 0 (then 0).
bool CountDown(int32_t remaining, int32_t* next)
{
    // Widened so that the lowest int cannot overflow. Reaching exactly 0 is not yet running out:
    // 20 ms goes to 10, then to 0, and the third step reports the end.
    const int64_t r = int64_t(remaining) - TimerLogicEntity::kStepMs;
    *next = r < 0 ? 0 : int32_t(r);
    return r < 0;
}

} // namespace

TimerLogicEntity::TimerLogicEntity()
{
    gTimer = this;
    ZNSetMatchTimers(this);
}

TimerLogicEntity::~TimerLogicEntity()
{
    // A newer timer may have taken over already; destroying the older one must then leave the
    // registration alone.
    if (gTimer == this) {
        gTimer = nullptr;
        ZNSetMatchTimers(nullptr);
    }
}

TimerLogicEntity* TimerLogicEntity::Get()
{
    return gTimer;
}

ZefResult TimerLogicEntity::HandleMessage(TaskMessage* message)
{
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        const ZefResult result = LogicEntity::HandleMessage(message);
        if (ZefFailed(result))
            return E_FAIL;
        // Runs only after the base class has accepted the message, so a failed initialise
        // registers no interests and binds no values.
        StartUp();
        return result;
    }
    if (id == kMsgCleanUp) {
        // A removed entity hears nothing more.
        for (MessageInterestHolder& interest : m_Interests)
            interest.Reset();
    } else if ((id & kMsgRegisteredBit) != 0) {
        // Only ids with the registered bit are compared with the names; the base class still gets
        // every message afterwards.
        Handle(id);
    }
    return LogicEntity::HandleMessage(message);
}

void TimerLogicEntity::StartUp()
{
    // All clocks stand still and nothing is held until the messages say otherwise.
    m_bPaused = m_bTurnRunning = m_bRoundRunning = m_bHotSeatRunning = false;
    m_bPostActivityRunning = m_bRetreatRunning = m_bRoundPaused = m_bTurnPaused = false;
    static_assert(kInterestCount == kHandledCount);
    if (MessageRegistrationService* registry = MessageRegistrationService::Get()) {
        for (int i = 0; i < kHandledCount; ++i) {
            const int16_t messageId = sHandled[i].GetId(true);
            if (messageId == -1)
                continue;
            const uint16_t interest = uint16_t(messageId);
            (void)registry->RegisterInterest(this, &interest, &m_Interests[i]); // a refusal is reported by the registry
        }
    }
    static_assert(std::size(kValueNames) == kValueCount);
    for (int i = 0; i < kValueCount; ++i) {
        // Dropped first, so that a repeated start-up does not keep an old binding when the new
        // lookup fails.
        m_Values[i].Reset();
        // A missing value is reported but does not stop the start-up: reads of it then give 0 and
        // writes to it are ignored.
        if (ZefFailed(ZNGetDataResource(kValueNames[i], &m_Values[i])))
            ZefReportErrorF("TimerLogicEntity: no data value '%s'\n", kValueNames[i]);
    }
    WriteValue(kClockDisplayMode, kShowOther);
}

void TimerLogicEntity::Handle(uint16_t id)
{
    int which = 0;
    // The position in sHandled is the Handled number, so the loop yields the case for the switch
    // directly.
    while (which < kHandledCount && !ZefIsMessage(id, sHandled[which]))
        ++which;
    switch (which) {
    case kStartGame: {
        WriteValue(kElapsedRoundTime, 0);
        const int32_t length = ClockLength(kRoundTime);
        SetRoundTimeRemaining(length);
        // A length of 0 or less means a game without a round limit: the clock stays off and no
        // time-out is sent. The elapsed time is counted all the same.
        m_bRoundRunning = length > 0;
        return;
    }
    case kEndGame:
        StopAllTimers();
        return;
    case kPauseGame:
        m_bPaused = true;
        return;
    case kResumeGame:
        m_bPaused = false;
        return;
    case kStartTurn:
        NetLog("TimerLogicEntity MsgStartTurn");
        if (ZNCameraDirector* cameras = ZNGetCameraDirector())
            cameras->NetLogCurrentCam();
        {
            const int32_t length = ClockLength(kTurnTime);
            SetTurnTimeRemaining(length);
            m_bTurnRunning = length > 0;
        }
        return;
    case kEndTurn:
        m_bTurnRunning = false;
        // The turn may end while its hot seat is still running; without this the hot seat would go
        // on counting and time out later.
        EndHotSeat();
        return;
    case kStartHotSeat:
        StartHotSeat();
        return;
    case kEndHotSeat:
        EndHotSeat();
        return;
    case kStartRetreat:
        // Allows the log line for a fire press once more in this retreat.
        m_bRetreatFireReported = false;
        {
            const int32_t length = ClockLength(kRetreatTime);
            SetRetreatTimeRemaining(length);
            m_bRetreatRunning = length > 0;
        }
        // With no retreat time to wait for, the time-out goes out at once, so whoever waits for it
        // is not left hanging.
        if (!m_bRetreatRunning)
            ZNBroadcastMessage<TaskMessage>(sRetreatTimedOut);
        return;
    case kEndRetreat:
    // A new turn ends a retreat clock that is still running, without a time-out.
    case kTurnStarted:
        m_bRetreatRunning = false;
        return;
    case kStartPostActivity: {
        int32_t boring = 0, payloadFired = 0;
        (void)ZNGetDataInt("Turn.Boring", &boring); // missing values keep their defaults
        (void)ZNGetDataInt("Turn.PayloadFired", &payloadFired);
        if (boring > 0 && payloadFired > 0) {
            // A shot that hurt nobody (gone into the sea, off the level, into empty land): the
            // Gribs say it missed.
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "TimerLogicEntity: the turn's shot hurt nobody; the Gribs say it missed\n";
            SendActing(kActingMissed);
        }
        const int32_t length = ClockLength(kPostActivityTime);
        SetPostActivityTimeRemaining(length);
        m_bPostActivityRunning = length > 0;
        // As with the retreat, a wait of no length reports its time-out at once.
        if (!m_bPostActivityRunning)
            ZNBroadcastMessage<TaskMessage>(sPostActivityTimedOut);
        return;
    }
    case kSomeInputFrom:
        // The next player's first input ends the hot seat early.
        if (m_bHotSeatRunning) {
            if (ZNGetNetworkLog() != nullptr) {
                NetLog("TimerLogicEntity: hot seat canceled");
                TaskManager* manager = ZefGetTaskManager();
                // The manager's time is converted into ticks for the log line; without a manager
                // the line shows 0.
                const uint32_t tick = manager != nullptr ? manager->GetCurrentTime() / TaskManager::kTickMs : 0;
                *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                    << "NET[" << tick << "] TimerLogicEntity: hot seat canceled\n";
            }
            // Stopped before the broadcast, so a handler that starts a new hot seat at once does
            // not have it ended here.
            EndHotSeat();
            ZNBroadcastMessage<TaskMessage>(sHotSeatTimedOut);
        }
        return;
    case kDoubleTurnTime:
        DoubleTurnTime();
        return;
    case kRoundPause:
        m_bRoundPaused = true;
        return;
    case kRoundResume:
        m_bRoundPaused = false;
        return;
    case kTurnPause:
        m_bTurnPaused = true;
        return;
    case kTurnResume:
        m_bTurnPaused = false;
        return;
    case kFirePressed:
        // The turn's shot is taken and the retreat clock is not started again by a press; a
        // player (or a recording) pressing on is said once in the log.
        if (m_bRetreatRunning && !m_bRetreatFireReported) {
            m_bRetreatFireReported = true;
            *ZefGetLogStream(kZefLogGameSet, kZefLogInformation)
                << "TimerLogicEntity: Input.FirePressed in the retreat time (" << ReadValue(kRetreatTimeRemaining)
                << " ms left); the retreat clock runs on\n";
        }
        return;
    default:
        return;
    }
}

void TimerLogicEntity::StartHotSeat()
{
    const int32_t length = ClockLength(kHotSeatTime);
    if (length <= 0) {
        // Without a hot seat the time-out is sent immediately, and neither the flag nor the
        // display is touched.
        ZNBroadcastMessage<TaskMessage>(sHotSeatTimedOut);
        return;
    }
    // One countdown display at a time: a second start while the hot seat runs restarts the clock.
    const bool showing = m_bHotSeatRunning;
    m_bHotSeatRunning = true;
    SetHotSeatTimeRemaining(length);
    ZefCore* core = ZefGetCore();
    if (showing || core == nullptr || core->FindClass(kHotSeatGraphicGuid) == nullptr)
        return; // no HUD in this program
    ZefPtr<ZefObjectBase> made(ZefCreateInstance(kHotSeatGraphicGuid));
    // The cast is valid only for a task, so an object of another kind is not added.
    if (made && made->GetClass()->IsDerivedFrom(&BaseTask::sClass))
        ZNAddChildEntity(this, static_cast<BaseTask*>(made.Get()));
}

void TimerLogicEntity::EndHotSeat()
{
    m_bHotSeatRunning = false;
    // The setter also selects the hot seat for the display, which shows it at 0 until another
    // clock's setter changes the mode.
    SetHotSeatTimeRemaining(0);
}

int32_t TimerLogicEntity::Update(uint32_t)
{
    // The argument is ignored: each call counts as one step of kStepMs, whatever time has really
    // passed.
    Step();
    return kStepMs;
}

void TimerLogicEntity::Step()
{
    // A paused game freezes everything below, the elapsed round time included.
    if (m_bPaused)
        return;
    // A scripted camera flight holds the game's time; a gun between its shots holds the turn.
    ZNCameraDirector* cameras = ZNGetCameraDirector();
    // A path camera holds the round clock, the elapsed time and the turn clock. The hot seat,
    // post-activity and retreat clocks do not look at it.
    const bool pathHeld = cameras != nullptr && cameras->GetCurrentCameraKind() == kCameraKindPath;
    const bool gunHeld = ZNIsGunBetweenShots();

    // Does not depend on m_bRoundRunning, so the time is also counted in a game without a round
    // limit, and after the round clock has run out.
    if (!m_bRoundPaused && !pathHeld)
        AddElapsedRoundTime(kStepMs);

    // A clock that runs out is stopped and reads 0 before its time-out goes out, so a handler
    // that starts it again at once (the script's next turn) keeps what it started.
    int32_t next = 0;
    if (m_bRoundRunning && !m_bRoundPaused && !pathHeld) {
        const bool out = CountDown(ReadValue(kRoundTimeRemaining), &next);
        // The flag is cleared even though the value may just have become 0 from 0: expiry is
        // decided by CountDown alone, not by the stored number.
        m_bRoundRunning = !out;
        SetRoundTimeRemaining(next);
        if (out)
            ZNBroadcastMessage<TaskMessage>(sGameTimedOut);
    }

    // The hot seat and the post-activity wait suspend the turn and retreat clocks; a held turn
    // clock lets the retreat clock run.
    if (m_bHotSeatRunning) {
        const bool out = CountDown(ReadValue(kHotSeatTimeRemaining), &next);
        m_bHotSeatRunning = !out;
        SetHotSeatTimeRemaining(next);
        if (out) {
            NetLog("TimerLogicEntity: hot seat timed out");
            ZNBroadcastMessage<TaskMessage>(sHotSeatTimedOut);
        }
    } else if (m_bPostActivityRunning) {
        const bool out = CountDown(ReadValue(kPostActivityTimeRemaining), &next);
        m_bPostActivityRunning = !out;
        SetPostActivityTimeRemaining(next);
        if (out)
            ZNBroadcastMessage<TaskMessage>(sPostActivityTimedOut);
    } else if (m_bTurnRunning && !m_bTurnPaused && !pathHeld && !gunHeld) {
        // At most one clock of this chain moves in a step, so the turn keeps its full time while
        // the hot seat counts.
        const bool out = CountDown(ReadValue(kTurnTimeRemaining), &next);
        m_bTurnRunning = !out;
        SetTurnTimeRemaining(next);
        if (out)
            ZNBroadcastMessage<TaskMessage>(sTurnTimedOut);
    } else if (m_bRetreatRunning) {
        const bool out = CountDown(ReadValue(kRetreatTimeRemaining), &next);
        m_bRetreatRunning = !out;
        SetRetreatTimeRemaining(next);
        // The window is one step wide, so one pass hits it once: from 4015 the clock goes to 4005,
        // which sends, then to 3995, which does not. A retreat started at 4000 goes straight to
        // 3990 and sends nothing.
        if (next >= kRetreatCallTime && next < kRetreatCallTime + kStepMs)
            SendActing(kActingRetreat); // once, as the clock passes 4 s
        if (out)
            ZNBroadcastMessage<TaskMessage>(sRetreatTimedOut);
    }
}

int32_t TimerLogicEntity::ReadValue(Value value) const
{
    // An unbound value reads 0, which as a length means that its clock is not started.
    return m_Values[value] ? m_Values[value]->GetInt() : 0;
}

int32_t TimerLogicEntity::ClockLength(Value value) const
{
    const int32_t length = ReadValue(value);
    const int32_t most = value == kRoundTime ? kMostRoundTime : kMostClockTime;
    // Only the upper end is limited. Zero and negative lengths are returned as they are, and the
    // callers treat them as a clock that does not run.
    if (length <= most)
        return length;
    ZefReportErrorF("TimerLogicEntity: refused %s %d ms; the clock runs %d ms, its most\n", kValueNames[value],
                    int(length), int(most));
    return most;
}

void TimerLogicEntity::WriteValue(Value value, int32_t number)
{
    if (m_Values[value])
        (void)m_Values[value]->SetInt(&number); // an int value takes any int
}

void TimerLogicEntity::SetTurnTimeRemaining(int32_t ms)
{
    WriteValue(kTurnTimeRemaining, ms);
    // Written along with every change of the time, so the clock that counted last decides what the
    // HUD shows.
    WriteValue(kClockDisplayMode, kShowTurn);
}

int32_t TimerLogicEntity::GetTurnTimeRemaining() const
{
    return ReadValue(kTurnTimeRemaining);
}

void TimerLogicEntity::SetRoundTimeRemaining(int32_t ms)
{
    // The display mode is left alone here, because the round clock runs alongside the others and
    // would otherwise take the display from them.
    WriteValue(kRoundTimeRemaining, ms);
}

void TimerLogicEntity::SetHotSeatTimeRemaining(int32_t ms)
{
    WriteValue(kHotSeatTimeRemaining, ms);
    WriteValue(kClockDisplayMode, kShowHotSeat);
}

void TimerLogicEntity::SetPostActivityTimeRemaining(int32_t ms)
{
    WriteValue(kPostActivityTimeRemaining, ms);
    WriteValue(kClockDisplayMode, kShowOther);
}

void TimerLogicEntity::SetRetreatTimeRemaining(int32_t ms)
{
    WriteValue(kRetreatTimeRemaining, ms);
    WriteValue(kClockDisplayMode, kShowOther);
}

void TimerLogicEntity::AddElapsedRoundTime(uint32_t ms)
{
    // Added as unsigned, so a very long game wraps around instead of overflowing a signed number.
    WriteValue(kElapsedRoundTime, int32_t(uint32_t(ReadValue(kElapsedRoundTime)) + ms));
}

void TimerLogicEntity::DoubleTurnTime()
{
    // Without a running turn clock there is nothing to double, and the message has no effect.
    if (!m_bTurnRunning)
        return;
    // Doubled in 64 bits and limited afterwards, so the product cannot overflow: 30000 ms becomes
    // 60000, or kMostDoubledTurnTime if that is lower.
    const int64_t doubled = int64_t(ReadValue(kTurnTimeRemaining)) * 2;
    // Bypasses SetTurnTimeRemaining, so the display mode stays as it is, for example on a hot seat
    // that is still counting.
    WriteValue(kTurnTimeRemaining, int32_t(std::clamp<int64_t>(doubled, INT32_MIN, kMostDoubledTurnTime)));
}

void TimerLogicEntity::StopAllTimers()
{
    // Only the running flags change: the remaining times keep their last numbers, the pause flags
    // stay set, and no time-out is sent.
    m_bTurnRunning = m_bRoundRunning = m_bHotSeatRunning = m_bPostActivityRunning = m_bRetreatRunning = false;
}
