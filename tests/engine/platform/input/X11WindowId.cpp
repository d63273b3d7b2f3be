/*
 * Turns an SDL window into its X11 id by SDL's window-manager query, which wants the caller's
 * version filled in first.
 */
#include "tests/engine/platform/input/X11WindowId.h"

#include <SDL.h>
#include <SDL_syswm.h>

std::string X11WindowId(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return std::string();
    return std::to_string(static_cast<unsigned long>(info.info.x11.window));
}
