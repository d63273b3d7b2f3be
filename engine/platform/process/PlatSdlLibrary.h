/*
 * Keeps one list of SDL function names and generates from it the table of pointers through which
 * SDL is called. The loader's source expands the same list again to look up each symbol, so the
 * fields and the lookups cannot drift apart. Of the three functions at the end, PlatLoadSdl suits
 * a caller that can go on without SDL, PlatSdl one that cannot, and PlatSdlWasInit one that only
 * wants to know whether something is running. SDL.h supplies the types, constants and declarations
 * at compile time; the code behind them arrives only with the loaded library.
 */
#pragma once
// SDL2, opened when the platform layer first needs it instead of being linked: a program that
// opens no window, sound device or controller (the match program, the tools) never loads it nor
// the libraries it brings with it. The platform layer calls SDL only through this table:
//
//   if (!PlatSdlWasInit(SDL_INIT_VIDEO)) return;   // asking never opens the library
//   PlatSdl().GL_SwapWindow(window);
#include <SDL.h>

#include <cstdint>
#include <string>

// The functions the platform layer calls, each without its "SDL_" prefix.
#define ZEF_SDL_FUNCTIONS(X)                                                                                           \
    X(CloseAudioDevice)                                                                                                \
    X(CreateWindow)                                                                                                    \
    X(CreateWindowFrom)                                                                                                \
    X(DestroyWindow)                                                                                                   \
    X(DisableScreenSaver)                                                                                              \
    X(EnableScreenSaver)                                                                                               \
    X(GL_CreateContext)                                                                                                \
    X(GL_DeleteContext)                                                                                                \
    X(GL_GetAttribute)                                                                                                 \
    X(GL_GetCurrentContext)                                                                                            \
    X(GL_GetDrawableSize)                                                                                              \
    X(GL_GetProcAddress)                                                                                               \
    X(GL_GetSwapInterval)                                                                                              \
    X(GL_MakeCurrent)                                                                                                  \
    X(GL_SetAttribute)                                                                                                 \
    X(GL_SetSwapInterval)                                                                                              \
    X(GL_SwapWindow)                                                                                                   \
    X(GetCurrentAudioDriver)                                                                                           \
    X(GetCurrentVideoDriver)                                                                                           \
    X(GetDefaultAudioInfo)                                                                                             \
    X(GetDesktopDisplayMode)                                                                                           \
    X(GetDisplayMode)                                                                                                  \
    X(GetError)                                                                                                        \
    X(GetKeyFromScancode)                                                                                              \
    X(GetModState)                                                                                                     \
    X(GetMouseState)                                                                                                   \
    X(GetNumDisplayModes)                                                                                              \
    X(GetQueuedAudioSize)                                                                                              \
    X(GetWindowID)                                                                                                     \
    X(GetWindowTitle)                                                                                                  \
    X(InitSubSystem)                                                                                                   \
    X(IsScreenSaverEnabled)                                                                                            \
    X(JoystickClose)                                                                                                   \
    X(JoystickFromInstanceID)                                                                                          \
    X(JoystickGetAxis)                                                                                                 \
    X(JoystickGetButton)                                                                                               \
    X(JoystickGetDeviceInstanceID)                                                                                     \
    X(JoystickGetGUID)                                                                                                 \
    X(JoystickGetHat)                                                                                                  \
    X(JoystickInstanceID)                                                                                              \
    X(JoystickName)                                                                                                    \
    X(JoystickNumAxes)                                                                                                 \
    X(JoystickNumButtons)                                                                                              \
    X(JoystickNumHats)                                                                                                 \
    X(JoystickOpen)                                                                                                    \
    X(JoystickRumble)                                                                                                  \
    X(NumJoysticks)                                                                                                    \
    X(OpenAudioDevice)                                                                                                 \
    X(PauseAudioDevice)                                                                                                \
    X(PollEvent)                                                                                                       \
    X(QueueAudio)                                                                                                      \
    X(QuitSubSystem)                                                                                                   \
    X(SetHint)                                                                                                         \
    X(SetRelativeMouseMode)                                                                                            \
    X(SetWindowPosition)                                                                                               \
    X(SetWindowSize)                                                                                                   \
    X(ShowCursor)                                                                                                      \
    X(WaitEventTimeout)                                                                                                \
    X(WasInit)                                                                                                         \
    X(free)

// One pointer for each name in the list, null until the loader has found its symbol. The load
// succeeds only when every pointer was found, so callers may use any field of a table they were
// given without testing it for null. They get it as const, and it stays valid because it lies in a
// static that is kept until the program exits. A new function needs just one more X line in the
// list, but a library that lacks it then makes the whole load fail, not only calls to that
// function.
struct PlatSdlFunctions
{
// Takes the pointer's type from SDL's own declaration, so a call through the table is checked
// against the same parameters as a direct call. X(PollEvent) becomes decltype(&::SDL_PollEvent)
// PollEvent = nullptr; which is a pointer of type int (*)(SDL_Event*), and the loader then looks
// up "SDL_PollEvent" for it. The operand of decltype is never evaluated, so naming the function
// here does not make the program need SDL at link time. A name that SDL.h does not declare stops
// the build here instead of failing at run time.
#define ZEF_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    // The macro brings its own semicolon, so none follows the list. It is undefined again right
    // after use and does not reach the files that include this header, while ZEF_SDL_FUNCTIONS has
    // to stay defined because the loader expands it with a macro of its own. The order of the list
    // sets the order of the fields and also that of the lookups: when several functions are
    // missing, the error names the first of them in the list.
    ZEF_SDL_FUNCTIONS(ZEF_SDL_POINTER)
#undef ZEF_SDL_POINTER
};

// SDL's functions, loaded by the first call from any thread and kept; none when the library or a
// function is missing (error, when given, says which).
const PlatSdlFunctions* PlatLoadSdl(std::string* error);
// SDL's functions where the program cannot go on without them: a missing library ends the program
// with one line on stderr, as the system's loader would have refused to start it.
const PlatSdlFunctions& PlatSdl();
// The SDL subsystems of those flags that are running; none, without opening it, while the library
// is not in the process.
uint32_t PlatSdlWasInit(uint32_t flags);
