#include "engine/platform/window/PlatDisplayLoss.h"

#include "engine/platform/process/PlatProcess.h"
#include "engine/platform/process/PlatSdlLibrary.h"

#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Xlib's Display, only passed through.
struct PlatXDisplay;
using PlatXIOErrorHandler = int (*)(PlatXDisplay*);
using PlatXSetIOErrorHandler = PlatXIOErrorHandler (*)(PlatXIOErrorHandler);

constexpr char kDisplayLostLine[] = "X display connection lost: the program ends at once\n";

// Runs on whichever thread found the connection gone, while others may hold any lock: a plain
// write and an immediate end, nothing that allocates or locks.
int OnDisplayLost(PlatXDisplay*)
{
    if (write(STDERR_FILENO, kDisplayLostLine, sizeof(kDisplayLostLine) - 1) < 0) {
        // nowhere left to say it
    }
    PlatExitNow(kPlatDisplayLostExitCode);
}

} // namespace

void PlatGuardDisplayConnection()
{
    const char* driver = PlatSdl().GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "x11") != 0)
        return;
    // SDL loads Xlib itself at run time; the guard asks that copy rather than link the program
    // to it. RTLD_NOLOAD only finds a library already loaded, never loads one.
    void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (xlib == nullptr)
        return;
    auto setHandler = reinterpret_cast<PlatXSetIOErrorHandler>(dlsym(xlib, "XSetIOErrorHandler"));
    if (setHandler != nullptr)
        (void)setHandler(&OnDisplayLost); // replaces Xlib's default (SDL sets none of its own)
    dlclose(xlib);                        // only the reference NOLOAD took: Xlib stays loaded
}
