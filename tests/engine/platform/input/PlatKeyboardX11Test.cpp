// Real key presses through an X server: xdotool types into a real SDL window and the engine
// key codes come out of the input devices. Runs under xvfb-run; skips without a display or
// without xdotool.
#include "engine/platform/input/PlatInputDevices.h"
#include "engine/platform/input/PlatKeyCode.h"
#include "engine/platform/window/PlatWindow.h"
#include "tests/engine/platform/input/X11WindowId.h"
#include "tests/support/RequireTool.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

// Mesa and Xlib keep a few allocations until exit that leak detection would report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern char** environ;

namespace {

bool OnPath(const char* tool)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::string dirs = path;
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + tool;
        if (end > start && access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// Runs xdotool with the given arguments (no shell) and answers its exit status.
int RunXdotool(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("xdotool"));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct KeyCase
{
    const char* keysym;
    uint32_t key;
    int32_t typed; // the character the text input types, 0 for none
};

const KeyCase kKeys[] = {
    {"a", PlatKey::A, 'a'},
    {"m", PlatKey::M, 'm'},
    {"z", PlatKey::Z, 'z'},
    {"1", PlatKey::Digit1, '1'},
    {"5", PlatKey::Digit5, '5'},
    {"0", PlatKey::Digit0, '0'},
    {"space", PlatKey::Space, ' '},
    {"Return", PlatKey::Return, 0},
    {"Escape", PlatKey::Escape, 0},
    {"Left", PlatKey::Left, 0},
    {"Right", PlatKey::Right, 0},
    {"Up", PlatKey::Up, 0},
    {"Down", PlatKey::Down, 0},
    {"Shift_L", PlatKey::LeftShift, 0},
    {"Shift_R", PlatKey::RightShift, 0},
    {"F1", PlatKey::F1, 0},
    {"KP_Home", PlatKey::Keypad7, 0},
    {"KP_Enter", PlatKey::KeypadEnter, 0},
    {"KP_Add", PlatKey::KeypadPlus, '+'},
    {"KP_Subtract", PlatKey::KeypadMinus, '-'},
    {"KP_Multiply", PlatKey::KeypadMultiply, '*'},
    {"KP_Divide", PlatKey::KeypadDivide, '/'},
    {"A", PlatKey::A, 'A'}, // xdotool holds Shift: the text input applies it
};

std::string Describe(const std::vector<PlatInputEvent>& events)
{
    std::string text;
    for (const PlatInputEvent& e : events) {
        if (e.objectKind == PlatObjectKind::Character) {
            text += "character " + std::to_string(e.data) + ", ";
            continue;
        }
        const char* name = PlatKeyName(e.objectCode);
        text += std::string(name ? name : "?") + (e.data ? " down, " : " up, ");
    }
    return text;
}

} // namespace

TEST(PlatKeyboardX11, TypedKeysArriveAsEngineKeyCodesAndTheirCharacters)
{
    ZEF_REQUIRE(std::getenv("DISPLAY") && *std::getenv("DISPLAY"), "no X display");
    ZEF_REQUIRE(OnPath("xdotool"), "xdotool is not installed");
    setenv("SDL_VIDEODRIVER", "x11", 1);

    PlatWindow window;
    PlatWindow::Options options;
    options.width = 160;
    options.height = 120;
    options.title = "PlatKeyboardX11Test";
    ASSERT_TRUE(window.Open(options)) << window.LastError();
    PlatInputDevices devices;
    ASSERT_TRUE(devices.Open()) << devices.LastError();
    window.SetEventListener(&devices);

    // The window is the one whose GL context Open made current.
    const std::string xid = X11WindowId(SDL_GL_GetCurrentWindow());
    ASSERT_FALSE(xid.empty()) << "the window is not an X11 window: " << SDL_GetError();

    // Give the window the keyboard and wait until SDL says it has it.
    ASSERT_EQ(RunXdotool({"windowfocus", "--sync", xid}), 0);
    bool focused = false;
    const uint32_t focusDeadline = SDL_GetTicks() + 5000;
    while (!focused && !SDL_TICKS_PASSED(SDL_GetTicks(), focusDeadline)) {
        window.PumpEvents();
        PlatWindowMessage message;
        while (window.PopWindowMessage(message))
            focused |= message.kind == PlatWindowMessageKind::GainFocus;
        focused |= (SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_INPUT_FOCUS) != 0;
        if (!focused)
            SDL_Delay(2);
    }
    ASSERT_TRUE(focused) << "the window never got the keyboard focus";
    window.PumpEvents();
    PlatInputEvent discard[64];
    size_t discarded = 0;
    devices.ReadEvents(kPlatKeyboardDevice, discard, 64, discarded);

    // One key at a time: xdotool holds Shift around keysyms it finds only on a shifted level
    // (Shift_R on some keymaps), so shift changes around the wanted key are tolerated.
    for (const KeyCase& k : kKeys) {
        SCOPED_TRACE(k.keysym);
        ASSERT_EQ(RunXdotool({"key", k.keysym}), 0);
        std::vector<PlatInputEvent> events;
        bool pressed = false;
        bool released = false;
        const uint32_t deadline = SDL_GetTicks() + 3000;
        while (!released && !SDL_TICKS_PASSED(SDL_GetTicks(), deadline)) {
            window.PumpEvents();
            PlatInputEvent batch[16];
            size_t count = 0;
            ASSERT_EQ(devices.ReadEvents(kPlatKeyboardDevice, batch, 16, count), PlatReadStatus::Ok);
            for (size_t i = 0; i < count; ++i) {
                events.push_back(batch[i]);
                if (batch[i].objectKind == PlatObjectKind::Character)
                    continue;
                if (batch[i].objectCode == k.key) {
                    if (batch[i].data == 1 && !pressed)
                        pressed = true;
                    else if (batch[i].data == 0 && pressed)
                        released = true;
                }
            }
            if (count == 0)
                SDL_Delay(1);
        }
        EXPECT_TRUE(pressed && released) << Describe(events);
        std::vector<int32_t> typed;
        for (const PlatInputEvent& e : events) {
            if (e.objectKind == PlatObjectKind::Character) {
                typed.push_back(e.data);
                continue;
            }
            EXPECT_TRUE(e.objectCode == k.key || e.objectCode == PlatKey::LeftShift ||
                        e.objectCode == PlatKey::RightShift)
                << Describe(events);
        }
        EXPECT_EQ(typed, k.typed != 0 ? std::vector<int32_t>{k.typed} : std::vector<int32_t>{}) << Describe(events);
        // Let a trailing shift release land before the next key.
        window.PumpEvents();
        size_t rest = 0;
        PlatInputEvent trailing[16];
        devices.ReadEvents(kPlatKeyboardDevice, trailing, 16, rest);
    }
    window.SetEventListener(nullptr);
}
