#include "engine/platform/input/PlatRumble.h"

#include <SDL.h>

bool PlatRumbleFirstController(uint16_t low, uint16_t high, uint32_t durationMs)
{
    if (SDL_WasInit(SDL_INIT_JOYSTICK) == 0 || SDL_NumJoysticks() <= 0)
        return false;
    // Only a controller the input devices opened; nothing is opened here.
    SDL_Joystick* joystick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(0));
    return joystick != nullptr && SDL_JoystickRumble(joystick, low, high, durationMs) == 0;
}
