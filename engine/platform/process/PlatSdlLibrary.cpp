/*
 * Fills the table of SDL functions once and gives it out in two ways: with an error the caller can
 * handle, or by ending the process. Both go through the same static result, so a failed load is
 * remembered and not tried again. A separate flag lets the question about running subsystems skip
 * the search of loaded libraries.
 */
#include "engine/platform/process/PlatSdlLibrary.h"

#include "engine/platform/process/PlatProcess.h"
#include "engine/platform/process/PlatSharedLibrary.h"

#include <atomic>
#include <cstdio>

namespace {

struct LoadedSdl
{
    PlatSdlFunctions Functions;
    std::string Error; // empty once every function was found
};

constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0"; // the major version this program was built against

std::atomic<bool> g_sdlLoaded{false};

// Stops at the first missing function with its name in Error; the partly filled table is never
// handed out, because PlatLoadSdl tests Error first.
LoadedSdl Load()
{
    LoadedSdl loaded;
    void* library = PlatLibraryOpen(kSdlLibrary, &loaded.Error);
    if (library == nullptr)
        return loaded;
#define ZEF_SDL_FIND(name)                                                                                             \
    loaded.Functions.name =                                                                                            \
        reinterpret_cast<decltype(loaded.Functions.name)>(PlatLibrarySymbol(library, "SDL_" #name));                   \
    if (loaded.Functions.name == nullptr) {                                                                            \
        loaded.Error = "the SDL2 library lacks SDL_" #name;                                                            \
        return loaded;                                                                                                 \
    }
    ZEF_SDL_FUNCTIONS(ZEF_SDL_FIND)
#undef ZEF_SDL_FIND
    g_sdlLoaded.store(true, std::memory_order_release);
    return loaded;
}

} // namespace

const PlatSdlFunctions* PlatLoadSdl(std::string* error)
{
    // The language runs this initialisation once, and other threads arriving meanwhile wait for
    // it.
    static const LoadedSdl loaded = Load();
    if (!loaded.Error.empty()) {
        if (error != nullptr)
            *error = loaded.Error;
        return nullptr;
    }
    return &loaded.Functions;
}

const PlatSdlFunctions& PlatSdl()
{
    std::string error;
    if (const PlatSdlFunctions* functions = PlatLoadSdl(&error))
        return *functions;
    // stderr is unbuffered, so the line is out before the exit that flushes nothing.
    std::fprintf(stderr, "SDL2 cannot be opened: %s\n", error.c_str());
    PlatExitNow(127);
}

uint32_t PlatSdlWasInit(uint32_t flags)
{
    // A program that links SDL itself (a test starting SDL on its own) is asked too.
    if (!g_sdlLoaded.load(std::memory_order_acquire) && !PlatLibraryIsLoaded(kSdlLibrary))
        return 0;
    return PlatSdl().WasInit(flags);
}
