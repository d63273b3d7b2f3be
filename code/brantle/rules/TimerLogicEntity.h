#pragma once
// The clocks of a match: the round clock (the whole game's limit), the turn clock, the hot seat
// (the pause before a turn in which the next player takes the controls), the post-activity wait
// (after a shot, before the turn ends) and the retreat clock (the time left to run after
// firing). The level script starts and stops them with "Timer." messages and reacts to the
// time-outs they broadcast; weapons start the retreat clock; the HUD shows the remaining times
// from the data values written here ("TurnTimeRemaining" and the like, milliseconds, with
// "ClockDisplayMode" naming the clock to show). It also counts "ElapsedRoundTime".
//
// The clocks count down in 10 ms steps: the entity asks for an update every 10 ms of
// task-manager time, so it runs twice per 20 ms logic tick, at the tick and 10 ms after it, in
// the task manager's fixed order (due time, then family, then class name). A clock that would
// pass below 0 reports its time-out once, reads 0 and stops.
//
// One entity per match, created with the match's services; while it lives it is the match's
// ZNMatchTimers, reached by every layer through ZNGetMatchTimers.
#include "code/brantle/data/shared/ZNMatchTimers.h"
#include "engine/kernel/dataresources/XDataResource.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"

class TimerLogicEntity : public LogicEntity, public ZNMatchTimers
{
    ZEF_DECLARE_CLASS(TimerLogicEntity, LogicEntity, "{b1c3440d-f444-4dac-add8-1cfdb76f75bd}")
public:
    static constexpr int32_t kStepMs = 10;
    // A doubled turn time stops here.
    static constexpr int32_t kMostDoubledTurnTime = 99000;
    // The longest clocks a level script may set: a round of a day, any other clock of ten
    // minutes. A longer length is refused (logged) and the clock runs the limit.
    static constexpr int32_t kMostRoundTime = 86400000;
    static constexpr int32_t kMostClockTime = 600000;
    // The retreat call sounds as the retreat clock passes this.
    static constexpr int32_t kRetreatCallTime = 4000;

    TimerLogicEntity();
    ~TimerLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The entity of the running match, or null.
    static TimerLogicEntity* Get();

    void SetTurnTimeRemaining(int32_t ms) override;
    int32_t GetTurnTimeRemaining() const override;
    void SetRoundTimeRemaining(int32_t ms) override;
    void SetHotSeatTimeRemaining(int32_t ms) override;
    void SetPostActivityTimeRemaining(int32_t ms) override;
    void SetRetreatTimeRemaining(int32_t ms) override;
    void AddElapsedRoundTime(uint32_t ms) override;
    void DoubleTurnTime() override;
    void StopAllTimers() override;
    bool IsHotSeatRunning() const override { return m_bHotSeatRunning; }

    bool IsTurnRunning() const { return m_bTurnRunning; }
    bool IsRoundRunning() const { return m_bRoundRunning; }
    bool IsPostActivityRunning() const { return m_bPostActivityRunning; }
    bool IsRetreatRunning() const { return m_bRetreatRunning; }

private:
    // The held data values, in this order.
    enum Value
    {
        kRoundTime,
        kTurnTime,
        kHotSeatTime,
        kPostActivityTime,
        kRetreatTime,
        kRoundTimeRemaining,
        kTurnTimeRemaining,
        kHotSeatTimeRemaining,
        kPostActivityTimeRemaining,
        kRetreatTimeRemaining,
        kElapsedRoundTime,
        kClockDisplayMode,
        kValueCount
    };

    void StartUp();
    void Step();
    void Handle(uint16_t id);
    int32_t ReadValue(Value value) const;
    // A clock's length as set, or its limit when the set length is beyond it.
    int32_t ClockLength(Value value) const;
    void WriteValue(Value value, int32_t number);
    void StartHotSeat();
    void EndHotSeat();

    static constexpr int kInterestCount = 19;
    MessageInterestHolder m_Interests[kInterestCount];
    bool m_bPaused = false;
    bool m_bTurnRunning = false;
    bool m_bRoundRunning = false;
    bool m_bHotSeatRunning = false;
    bool m_bPostActivityRunning = false;
    bool m_bRetreatRunning = false;
    bool m_bRoundPaused = false;
    bool m_bTurnPaused = false;
    // A fire press in the retreat time is logged once a retreat.
    bool m_bRetreatFireReported = false;
    ZefPtr<XDataResource> m_Values[kValueCount];
};
