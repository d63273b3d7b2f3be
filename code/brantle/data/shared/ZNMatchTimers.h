#pragma once
// The match clocks as the rest of the game reaches them. The timer entity of the running match
// installs itself here while it lives; outside a match there is none and ZNGetMatchTimers answers
// null:
//
//   if (ZNMatchTimers* timers = ZNGetMatchTimers())
//       timers->SetTurnTimeRemaining(timers->GetTurnTimeRemaining() + 5000);
//
// Every setter writes the clock's data value ("TurnTimeRemaining" and the like, milliseconds)
// and, for the turn, hot-seat, post-activity and retreat clocks, which clock the HUD shows
// ("ClockDisplayMode" 2, 1, 0 and 0). Main thread only.
#include <cstdint>

class ZNMatchTimers
{
public:
    virtual void SetTurnTimeRemaining(int32_t ms) = 0;
    virtual int32_t GetTurnTimeRemaining() const = 0;
    virtual void SetRoundTimeRemaining(int32_t ms) = 0;
    virtual void SetHotSeatTimeRemaining(int32_t ms) = 0;
    virtual void SetPostActivityTimeRemaining(int32_t ms) = 0;
    virtual void SetRetreatTimeRemaining(int32_t ms) = 0;
    // "ElapsedRoundTime" (unsigned) grows by ms.
    virtual void AddElapsedRoundTime(uint32_t ms) = 0;
    // While the turn clock runs: the remaining turn time doubles, to at most 99 s.
    virtual void DoubleTurnTime() = 0;
    // Stops the round, turn, hot-seat, post-activity and retreat clocks (the end of a game).
    virtual void StopAllTimers() = 0;
    // True while the pause before a turn runs, in which the next player takes the controls.
    virtual bool IsHotSeatRunning() const = 0;

protected:
    ~ZNMatchTimers() = default;
};

void ZNSetMatchTimers(ZNMatchTimers* timers);
ZNMatchTimers* ZNGetMatchTimers();
