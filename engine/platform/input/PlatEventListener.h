#pragma once

union SDL_Event;

// Receives every platform event that an event pump takes from the queue, before the pump's
// own handling. The input devices listen this way to the window's pump, so there is one
// pump and no event is taken twice.
class PlatEventListener
{
public:
    virtual ~PlatEventListener() = default;
    virtual void OnPlatformEvent(const SDL_Event& event) = 0;
};
