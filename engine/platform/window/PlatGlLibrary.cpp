/*
 * Opens the system's OpenGL library on first use and fills the platform layer's function table
 * from it. PlatGl builds the table through PlatGlEntryPoint, which in turn opens the library, so
 * one first call sets off both steps. Both results are kept in function-local statics, which C++
 * initialises once even when threads race.
 */
#include "engine/platform/window/PlatGlLibrary.h"

#include "engine/platform/process/PlatProcess.h"
#include "engine/platform/process/PlatSharedLibrary.h"
#include "engine/platform/window/PlatWindow.h"

#include <cstdio>
#include <string>

namespace {

[[noreturn]] void StopWithoutGl(const std::string& why)
{
    std::fprintf(stderr, "OpenGL cannot be opened: %s\n", why.c_str());
    PlatExitNow(127);
}

void* OpenGlLibrary()
{
    // GLVND's library of GL entry points first, then the classic one that holds GLX as well.
    std::string why;
    if (void* library = PlatLibraryOpen("libOpenGL.so.0", &why))
        return library;
    if (void* library = PlatLibraryOpen("libGL.so.1", &why))
        return library;
    StopWithoutGl(why);
}

PlatGlFunctions FindPlatformFunctions()
{
    // Each listed name becomes one lookup, Clear as "glClear". The table is returned only when
    // complete, so callers of PlatGl need no null checks.
    PlatGlFunctions functions;
#define ZEF_PLAT_GL_FIND(name)                                                                                         \
    functions.name = reinterpret_cast<decltype(functions.name)>(PlatGlEntryPoint("gl" #name));                         \
    if (functions.name == nullptr)                                                                                     \
        StopWithoutGl("the library lacks gl" #name);
    ZEF_PLAT_GL_FUNCTIONS(ZEF_PLAT_GL_FIND)
#undef ZEF_PLAT_GL_FIND
    return functions;
}

} // namespace

void* PlatGlEntryPoint(const char* name)
{
    static void* const library = OpenGlLibrary();
    return PlatLibrarySymbol(library, name);
}

const PlatGlFunctions& PlatGl()
{
    static const PlatGlFunctions functions = FindPlatformFunctions();
    return functions;
}
