#pragma once
#include <string>

struct SDL_Window;

// The X11 window id of an SDL window as decimal text (what xdotool takes); empty when the
// window is not on X11. Kept apart because Xlib's macros clash with GoogleTest.
std::string X11WindowId(SDL_Window* window);
