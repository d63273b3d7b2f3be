#pragma once

// One event as the system's event queue gave it. Only the platform layer looks inside
// (engine/platform/input/PlatNativeEvent.h); everyone else passes it on by reference.
struct PlatNativeEvent;

// Receives every platform event that an event pump takes from the queue, before the pump's
// own handling. The input devices listen this way to the window's pump, so there is one
// pump and no event is taken twice.
class PlatEventListener
{
public:
    virtual ~PlatEventListener() = default;
    virtual void OnPlatformEvent(const PlatNativeEvent& event) = 0;
};
