// Linked into every test program that opens a window or an OpenGL context.
#include <cstdlib>

// Mesa and SDL leave a few kilobytes allocated at exit from driver code that cannot be
// named in a suppression file, so leak detection is off for GL test programs only.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

namespace {
// The off-screen video driver gives a real OpenGL context without an X server.
struct OffscreenVideo
{
    OffscreenVideo() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
} g_offscreenVideo;
} // namespace
