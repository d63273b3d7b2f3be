#pragma once
// Inside the platform layer only (its sources and its tests): what a PlatNativeEvent holds.
#include <SDL.h>

struct PlatNativeEvent
{
    SDL_Event sdl;
};
