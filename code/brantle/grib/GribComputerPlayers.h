#pragma once
// What the Gribs ask of the computer players that steer them: the action queue the players keep,
// their reaction time, and the hooks a commanded action reports back through. The computer
// players install an implementation while they run; until then the calls do nothing and the
// reaction time is the default below. Main thread only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

class BallisticState;

class GribComputerPlayers
{
public:
    // The reaction time, in milliseconds, that a jetpack pilot allows before it must thrust.
    static constexpr float kDefaultReactionTime = 100.0f;

    // Empties the queue of actions planned for the active Grib.
    virtual void ClearActionQueue() {}
    virtual float GetReactionTime() { return kDefaultReactionTime; }
    // 2 is verbose: failed commands are reported in the log.
    virtual int32_t GetLogLevel() { return 0; }
    // A commanded shot was fired (a locked weapon loses one of its shots).
    virtual void WeaponUsed() {}
    // A fire command failed: the player falls back to its default turn.
    virtual void FallBackToDefaultTurn() {}
    // A command of kind 15 finished.
    virtual void CommandFinished() {}
    // The plan of the shot just fired, for the player's record of its shots.
    virtual void RecordShot(const BallisticState& /*plan*/) {}

protected:
    ~GribComputerPlayers() = default;
};

GribComputerPlayers* GetGribComputerPlayers();
void SetGribComputerPlayers(GribComputerPlayers* players);

// The point a computer player looks at while it steers the active Grib, for the cameras: set by a
// command of kind 15 or 16, cleared when a Grib becomes active.
struct GribLookAtPoint
{
    XVector3 Point = {0, 0, 0};
    uint8_t Set = 0;
    uint8_t Other = 0;
};

GribLookAtPoint& GetComputerPlayerLookAt();
