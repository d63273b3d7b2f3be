#include "engine/platform/input/PlatRumble.h"

#include "engine/platform/process/PlatSdlLibrary.h"

bool PlatRumbleFirstController(uint16_t low, uint16_t high, uint32_t durationMs)
{
    if (PlatSdlWasInit(SDL_INIT_JOYSTICK) == 0 || PlatSdl().NumJoysticks() <= 0)
        return false;
    // Only a controller the input devices opened; nothing is opened here.
    SDL_Joystick* joystick = PlatSdl().JoystickFromInstanceID(PlatSdl().JoystickGetDeviceInstanceID(0));
    return joystick != nullptr && PlatSdl().JoystickRumble(joystick, low, high, durationMs) == 0;
}
