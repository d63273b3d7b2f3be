// Program entry: opens the game window and runs the frame loop until the window closes
// or the process is interrupted.
#include "engine/platform/PlatClock.h"
#include "engine/platform/PlatWindow.h"

#include <SDL.h>
#include <csignal>
#include <cstdio>

static volatile std::sig_atomic_t g_interrupted = 0;
static void OnInterrupt(int) { g_interrupted = 1; }

int main(int, char**)
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    PlatWindow window;
    PlatWindow::Options options;
    options.title = "Brantle";
    if (!window.Open(options)) {
        fprintf(stderr, "Cannot open the game window: %s\n", window.LastError().c_str());
        return 1;
    }
    while (!g_interrupted && window.PumpEvents()) {
        window.Clear(0.10f, 0.20f, 0.35f, 1.0f);
        window.Swap();
        SDL_Delay(10);
    }
    window.Close();
    SDL_Quit();
    return 0;
}
