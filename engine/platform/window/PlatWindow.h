#pragma once
#include "engine/platform/window/PlatWindowMessage.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class PlatEventListener;
struct PlatNativeEvent;

// The buffers an OpenGL context draws into, in bits per pixel.
struct PlatPixelFormat
{
    int Red = 0;
    int Green = 0;
    int Blue = 0;
    int Alpha = 0;
    int Depth = 0;
    int Stencil = 0;
    bool DoubleBuffer = false;
};

// One top-level window with an OpenGL compatibility context (fixed function, client arrays,
// display lists). Only the main thread uses it.
class PlatWindow
{
public:
    struct Options
    {
        std::string title = "Brantle";
        int width = 800;
        int height = 600;
        bool fullscreen = false;
        bool hidden = false;
        // Non-zero: draw into this existing window (an X11 window id) instead of making one; the
        // window stays its owner's and is not destroyed on Close. Size and title are its own.
        uintptr_t existing = 0;
        // Swap waits for this many screen refreshes (1: each swap waits for the next refresh,
        // so frames rest instead of drawing faster than the screen shows them; 0: no waiting).
        // Drivers that cannot wait ignore it.
        int swapInterval = 1;
    };

    PlatWindow() = default;
    ~PlatWindow();
    PlatWindow(const PlatWindow&) = delete;
    PlatWindow& operator=(const PlatWindow&) = delete;

    // Opens the window and makes its context current. On failure returns false and
    // LastError() says why; the object stays closed.
    bool Open(const Options& options);
    void Close();
    bool IsOpen() const { return m_window != nullptr; }

    // Makes the window's OpenGL context current on the calling thread.
    bool MakeCurrent();
    // Leaves the calling thread without a current context (the context itself stays).
    bool ReleaseCurrent();
    // A new client size; false without a window or when the system refuses it. Width() and
    // Height() follow the size the drawable really got.
    bool SetSize(int width, int height);
    // Moves the window (screen pixels); false without a window.
    bool SetPosition(int x, int y);
    // The buffers of the window's context (it is made current to ask); false without a window.
    bool GetPixelFormat(PlatPixelFormat* format);
    void Clear(float r, float g, float b, float a);
    void Swap();
    // How many display refreshes a Swap waits for (0: none, 1: vertical sync). False when the
    // driver refuses it (the old interval stays).
    bool SetSwapInterval(int interval);
    // The interval in use; 0 without a window or when the driver cannot say.
    int GetSwapInterval() const;
    // Hidden and captured: the pointer is not drawn, stays in the window and reports only its
    // movement (the game draws its own). Released: drawn and free again. Nothing without a window.
    void SetPointerCaptured(bool captured);
    bool IsPointerCaptured() const { return m_pointerCaptured; }
    // Reads back the back buffer as rows of RGBA bytes, bottom row first (OpenGL order).
    bool ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) const;
    // Grows whenever the system may have lost what the window showed (shown, exposed, resized,
    // restored): a drawer that keeps an unchanged picture up draws it again then.
    uint32_t GetExposureCount() const { return m_exposures; }

    // Handles pending window events; returns false once the window was asked to close.
    // Every event goes to the listener first (if one is set), then close, show, hide, focus
    // and pointer events of this window become window messages.
    bool PumpEvents();

    // When the player last touched a key, the pointer, the wheel or a joystick (monotonic
    // microseconds, as PlatMonotonicMicroseconds); the opening time until then.
    uint64_t LastInputMicros() const { return m_lastInputMicros; }
    // Waits at most timeoutMs for an event of any window or device to arrive, leaving it for
    // the next PumpEvents; true when one is waiting. A program at rest sleeps here so that a
    // key press ends the rest at once.
    bool WaitForEvent(uint32_t timeoutMs);

    // The one listener that sees every pumped event (the input devices); nullptr for none.
    void SetEventListener(PlatEventListener* listener) { m_listener = listener; }

    // Takes the oldest window message; false when there is none. At most
    // kMaxWindowMessages wait; messages arriving beyond that are dropped.
    bool PopWindowMessage(PlatWindowMessage& message);
    static constexpr size_t kMaxWindowMessages = 256;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::string& LastError() const { return m_lastError; }
    // What the last Open changed about the process to get its window (empty when nothing), for
    // the caller's log.
    const std::string& OpenNotice() const { return m_openNotice; }
    // The title the system shows (UTF-8); empty without a window.
    std::string Title() const;

private:
    void QueueMessage(const PlatWindowMessage& message);
    void TranslateEvent(const PlatNativeEvent& event);

    void* m_window = nullptr; // the SDL window
    PlatEventListener* m_listener = nullptr;
    std::deque<PlatWindowMessage> m_messages;
    void* m_context = nullptr;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_exposures = 0;
    uint64_t m_lastInputMicros = 0;
    bool m_closeRequested = false;
    bool m_pointerCaptured = false;
    std::string m_lastError;
    std::string m_openNotice;
};

// The system's screen saver while the display is open: whether it may start, and switching
// that. Opening a window leaves it as the system had it; the program decides.
bool PlatIsScreenSaverEnabled();
void PlatSetScreenSaverEnabled(bool enabled);

// The address of an OpenGL entry point of the current context's driver, or null.
void* PlatGlGetProcAddress(const char* name);
// The exported function of that full name ("glEnable") from the system's OpenGL library, or null
// when the library lacks it. The library is opened by the first call instead of being linked, so
// a program that draws nothing never loads it; SDL's context dispatches through the same library.
// A system without it ends the program with one line on stderr, as its loader would have.
void* PlatGlEntryPoint(const char* name);

// One display mode the primary display offers.
struct PlatDisplayMode
{
    int Width;
    int Height;
    int RefreshRate; // Hz, 0 when unknown
    int Depth;       // bits per pixel
};
// The modes of the primary display, at most maxCount, in the order the system lists them.
std::vector<PlatDisplayMode> PlatListDisplayModes(size_t maxCount);
// The size of the primary display's desktop; false when no display is available.
bool PlatGetDesktopSize(int* width, int* height);
