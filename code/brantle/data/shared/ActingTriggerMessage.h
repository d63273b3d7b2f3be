#pragma once
// "Acting.Trigger": asks the scene manager to play an acting event (a taunt, a cheer, the
// retreat call) on a Grib's actor or on no particular one. Game logic sends it; the scene
// manager, which shows it, is the only receiver.
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

// The acting events game logic triggers (the scene manager knows 0 to 47).
enum ActingEvent : int32_t
{
    kActingHurryFinal = 16, // the turn's last five seconds
    kActingCrateDrop = 19,
    kActingWeaponFired = 20,
    kActingHurry = 24, // fifteen seconds of the turn left
    kActingAirstrike = 25,
    kActingMissed = 30,
    kActingVictory = 31,
    kActingTauntMelee = 35,
    kActingTauntRanged = 36,
    kActingTauntStrike = 37,
    kActingRetreat = 46,
    kActingNone = 48,
};

class ActingTriggerMessage : public TaskMessage
{
public:
    // The actor slot that addresses no particular Grib.
    static constexpr uint8_t kNoActor = 127;

    ActingTriggerMessage(uint16_t id, int32_t event, uint8_t actor) : TaskMessage(id), m_Event(event), m_Actor(actor) {}

    int32_t m_Event;
    uint8_t m_Actor;
};
