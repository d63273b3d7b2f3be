/*
 * Owns one SDL window with its OpenGL context and turns SDL's events into the program's own window
 * messages. Open starts the video layer, makes the window and then the context; Close undoes this
 * in reverse and also serves as clean-up when Open fails late. PumpEvents drains SDL's queue,
 * shows each event to the listener, and passes it to TranslateEvent, which queues messages that
 * PopWindowMessage hands out oldest first. The display and screen saver functions stand apart and
 * need no window.
 */
#include "engine/platform/window/PlatWindow.h"

#include "engine/platform/input/PlatEventListener.h"
#include "engine/platform/input/PlatInputConvert.h"
#include "engine/platform/input/PlatNativeEvent.h"
#include "engine/platform/process/PlatSdlLibrary.h"
#include "engine/platform/time/PlatClock.h"
#include "engine/platform/window/PlatDisplayLoss.h"
#include "engine/platform/window/PlatGlLibrary.h"
#include "engine/platform/window/PlatShaderCache.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
SDL_Window* AsSdl(void* window)
{
    return static_cast<SDL_Window*>(window);
}

// What the player does, as against what the system tells the window.
bool IsPlayerInput(uint32_t type)
{
    // PumpEvents restarts the last-input time for these types only, so focus changes, exposures
    // and quit requests do not pass for player activity.
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL:
    case SDL_JOYAXISMOTION:
    case SDL_JOYBALLMOTION:
    case SDL_JOYHATMOTION:
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION:
        return true;
    default:
        return false;
    }
}
} // namespace

PlatWindow::~PlatWindow()
{
    Close();
}

bool PlatWindow::Open(const Options& options)
{
    // Reopening first gives back the old window and its hold on the video layer, so starts and
    // quits of the subsystem stay paired.
    Close();
    m_closeRequested = false;
    m_messages.clear();
    m_lastInputMicros = PlatMonotonicMicroseconds();
    // Has to come before the context is made, because the driver takes its cache settings from the
    // environment.
    m_openNotice = PlatDisableUnwritableShaderCache();
    std::string why;
    if (PlatLoadSdl(&why) == nullptr) {
        m_lastError = "video init failed: " + why;
        return false;
    }
    // The program, not the video layer, decides whether the screen saver may start.
    PlatSdl().SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (PlatSdl().InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        m_lastError = std::string("video init failed: ") + PlatSdl().GetError();
        return false;
    }
    // From here on the program talks to the X server (when there is one): losing it ends the
    // program at once rather than through exit().
    PlatGuardDisplayConnection();
    // SDL reads these attributes when it creates the window and context, so setting them
    // afterwards would have no effect on either.
    PlatSdl().GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    PlatSdl().GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    PlatSdl().GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    PlatSdl().GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    PlatSdl().GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    PlatSdl().GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    // A window that already exists keeps its own title, size and visibility: those options are
    // used only in the other branch.
    if (options.existing != 0) {
        // SDL makes an OpenGL context for a window it did not make only when told so.
        PlatSdl().SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, "1");
        m_window = PlatSdl().CreateWindowFrom(reinterpret_cast<const void*>(options.existing));
    } else {
        Uint32 flags = SDL_WINDOW_OPENGL;
        flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
        if (options.fullscreen)
            flags |= SDL_WINDOW_FULLSCREEN;
        m_window = PlatSdl().CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.width, options.height, flags);
    }
    if (!m_window) {
        m_lastError = std::string("window creation failed: ") + PlatSdl().GetError();
        // Close quits the subsystem only when there is a window, so this path has to balance the
        // InitSubSystem call itself.
        PlatSdl().QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    m_context = PlatSdl().GL_CreateContext(AsSdl(m_window));
    if (!m_context) {
        m_lastError = std::string("OpenGL context creation failed: ") + PlatSdl().GetError();
        // The window exists by now, so Close destroys it and quits the subsystem. The error text
        // is stored first, before those calls can change what GetError returns.
        Close();
        return false;
    }
    PlatSdl().GL_MakeCurrent(AsSdl(m_window), static_cast<SDL_GLContext>(m_context));
    // A driver that cannot wait for the refresh refuses; the application shell rests anyway.
    PlatSdl().GL_SetSwapInterval(options.swapInterval);
    // The size is asked for and not copied from the options, since the system may grant another
    // one, for instance in fullscreen.
    PlatSdl().GL_GetDrawableSize(AsSdl(m_window), &m_width, &m_height);
    return true;
}

void PlatWindow::Close()
{
    // Runs first because it does nothing once m_window is null; the pointer would stay hidden and
    // the flag would stay set for the next window.
    SetPointerCaptured(false);
    // The context goes before the window it draws to. Each handle is nulled after release, so a
    // second Close, such as the destructor's, releases nothing twice.
    if (m_context) {
        PlatSdl().GL_DeleteContext(static_cast<SDL_GLContext>(m_context));
        m_context = nullptr;
    }
    if (m_window) {
        PlatSdl().DestroyWindow(AsSdl(m_window));
        m_window = nullptr;
        PlatSdl().QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    m_width = m_height = 0;
}

bool PlatWindow::MakeCurrent()
{
    return m_window && PlatSdl().GL_MakeCurrent(AsSdl(m_window), static_cast<SDL_GLContext>(m_context)) == 0;
}

std::string PlatWindow::Title() const
{
    return m_window ? std::string(PlatSdl().GetWindowTitle(AsSdl(m_window))) : std::string();
}

bool PlatWindow::ReleaseCurrent()
{
    // Binding a null context detaches it from the calling thread, which must happen before another
    // thread can make it current.
    return m_window && PlatSdl().GL_MakeCurrent(AsSdl(m_window), nullptr) == 0;
}

// True only when the drawable came out at exactly the size asked for. On false after a valid
// request the window may still have changed, and m_width and m_height hold what it really got.
bool PlatWindow::SetSize(int width, int height)
{
    if (!m_window || width <= 0 || height <= 0)
        return false;
    PlatSdl().SetWindowSize(AsSdl(m_window), width, height);
    PlatSdl().GL_GetDrawableSize(AsSdl(m_window), &m_width, &m_height);
    // Counted like an exposure reported by the system, since the old picture no longer fits the
    // window.
    ++m_exposures;
    return m_width == width && m_height == height;
}

bool PlatWindow::SetPosition(int x, int y)
{
    if (!m_window)
        return false;
    PlatSdl().SetWindowPosition(AsSdl(m_window), x, y);
    return true;
}

bool PlatWindow::GetPixelFormat(PlatPixelFormat* format)
{
    // Leaves this window's context current on the calling thread, also after returning.
    if (format == nullptr || !MakeCurrent())
        return false;
    // The attributes answer for the current context.
    const struct
    {
        SDL_GLattr Attribute;
        int* Value;
    } reads[] = {{SDL_GL_RED_SIZE, &format->Red},     {SDL_GL_GREEN_SIZE, &format->Green},
                 {SDL_GL_BLUE_SIZE, &format->Blue},   {SDL_GL_ALPHA_SIZE, &format->Alpha},
                 {SDL_GL_DEPTH_SIZE, &format->Depth}, {SDL_GL_STENCIL_SIZE, &format->Stencil}};
    for (const auto& read : reads) {
        *read.Value = 0;
        // A refused query may leave the value in any state, so it is put back to 0; one missing
        // attribute does not fail the whole call.
        if (PlatSdl().GL_GetAttribute(read.Attribute, read.Value) != 0)
            *read.Value = 0;
    }
    int doubleBuffer = 0;
    format->DoubleBuffer = PlatSdl().GL_GetAttribute(SDL_GL_DOUBLEBUFFER, &doubleBuffer) == 0 && doubleBuffer != 0;
    return true;
}

void* PlatGlGetProcAddress(const char* name)
{
    return name != nullptr ? PlatSdl().GL_GetProcAddress(name) : nullptr;
}

std::vector<PlatDisplayMode> PlatListDisplayModes(size_t maxCount)
{
    std::vector<PlatDisplayMode> modes;
    // SDL counts subsystem starts, so this pair works with no window open and leaves an open
    // window's video layer running.
    if (PlatSdl().InitSubSystem(SDL_INIT_VIDEO) != 0)
        return modes;
    const int count = PlatSdl().GetNumDisplayModes(0);
    // A failed count is negative, so the loop body never runs and the list stays empty.
    for (int i = 0; i < count && modes.size() < maxCount; ++i) {
        SDL_DisplayMode mode;
        if (PlatSdl().GetDisplayMode(0, i, &mode) != 0)
            break;
        // Bits that carry colour, not storage: a 32-bit pixel with 8 unused bits is reported as
        // 24.
        modes.push_back({mode.w, mode.h, mode.refresh_rate, int(SDL_BITSPERPIXEL(mode.format))});
    }
    PlatSdl().QuitSubSystem(SDL_INIT_VIDEO);
    return modes;
}

// Either pointer may be null when only the other measure is wanted. On failure neither value is
// written.
bool PlatGetDesktopSize(int* width, int* height)
{
    if (PlatSdl().InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_DisplayMode mode;
    const bool ok = PlatSdl().GetDesktopDisplayMode(0, &mode) == 0;
    if (ok) {
        if (width != nullptr)
            *width = mode.w;
        if (height != nullptr)
            *height = mode.h;
    }
    PlatSdl().QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

void PlatWindow::Clear(float r, float g, float b, float a)
{
    if (!m_window)
        return;
    // Works on the calling thread's current context, so MakeCurrent must have been done there. The
    // viewport is set to the whole drawable and stays that way for later drawing.
    PlatGl().Viewport(0, 0, m_width, m_height);
    PlatGl().ClearColor(r, g, b, a);
    PlatGl().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void PlatWindow::Swap()
{
    if (m_window)
        PlatSdl().GL_SwapWindow(AsSdl(m_window));
}

bool PlatWindow::SetSwapInterval(int interval)
{
    return m_window && PlatSdl().GL_SetSwapInterval(interval) == 0;
}

int PlatWindow::GetSwapInterval() const
{
    return m_window ? PlatSdl().GL_GetSwapInterval() : 0;
}

void PlatWindow::SetPointerCaptured(bool captured)
{
    // The flag changes only together with SDL's state, so repeated calls with the same value cost
    // nothing.
    if (!m_window || captured == m_pointerCaptured)
        return;
    m_pointerCaptured = captured;
    // A video driver without relative motion (the off-screen one) still hides the pointer.
    PlatSdl().SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
    PlatSdl().ShowCursor(captured ? SDL_DISABLE : SDL_ENABLE);
}

bool PlatIsScreenSaverEnabled()
{
    // The video layer must be running before SDL is asked; until then the answer is false.
    return PlatSdlWasInit(SDL_INIT_VIDEO) != 0 && PlatSdl().IsScreenSaverEnabled() == SDL_TRUE;
}

void PlatSetScreenSaverEnabled(bool enabled)
{
    if (PlatSdlWasInit(SDL_INIT_VIDEO) == 0)
        return;
    if (enabled)
        PlatSdl().EnableScreenSaver();
    else
        PlatSdl().DisableScreenSaver();
}

bool PlatWindow::ReadPixels(int x, int y, int width, int height, std::vector<uint8_t>& rgba) const
{
    // The rectangle must lie wholly inside the drawable; it is refused, not clipped. In an 800
    // wide window, x 700 with width 101 fails. OpenGL counts y from the bottom, so the first row
    // returned is the lowest one.
    if (!m_window || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > m_width || y + height > m_height)
        return false;
    rgba.assign(size_t(width) * size_t(height) * 4u, 0);
    // Rows are packed without padding, as the buffer size assumes. With an alignment of 8, a row
    // of 3 pixels (12 bytes) would take 16 and run past the end.
    PlatGl().PixelStorei(GL_PACK_ALIGNMENT, 1);
    PlatGl().ReadBuffer(GL_BACK);
    PlatGl().ReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return PlatGl().GetError() == GL_NO_ERROR;
}

bool PlatWindow::PumpEvents()
{
    PlatNativeEvent native;
    // A reference into native, so every PollEvent below changes what event shows.
    const SDL_Event& event = native.sdl;
    while (PlatSdl().PollEvent(&native.sdl)) {
        if (IsPlayerInput(event.type))
            m_lastInputMicros = PlatMonotonicMicroseconds();
        if (m_listener)
            m_listener->OnPlatformEvent(native);
        // Must come before m_closeRequested is set: TranslateEvent queues a Close message only
        // while the flag is still false. When SDL sends a window close followed by a quit, the
        // first queues the message and sets the flag, and the second adds nothing.
        TranslateEvent(native);
        if (event.type == SDL_QUIT)
            m_closeRequested = true;
        else if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)
            m_closeRequested = true;
    }
    return !m_closeRequested;
}

bool PlatWindow::WaitForEvent(uint32_t timeoutMs)
{
    if (!PlatSdlWasInit(SDL_INIT_EVENTS))
        return false;
    // Without the cap, 4294967295 would turn into -1, which SDL takes as waiting without end. The
    // longest wait is therefore 2147483647 ms, nearly 25 days.
    const int timeout = timeoutMs > uint32_t(INT32_MAX) ? INT32_MAX : int(timeoutMs);
    return PlatSdl().WaitEventTimeout(nullptr, timeout) == 1; // a null event is left in the queue
}

bool PlatWindow::PopWindowMessage(PlatWindowMessage& message)
{
    if (m_messages.empty())
        return false;
    message = m_messages.front();
    m_messages.pop_front();
    return true;
}

void PlatWindow::QueueMessage(const PlatWindowMessage& message)
{
    // When the queue is full the new message is dropped and the older ones keep their place, so a
    // program that stops popping cannot make it grow without bound.
    if (m_messages.size() < kMaxWindowMessages)
        m_messages.push_back(message);
}

namespace {
int16_t ClampCoordinate(int32_t v)
{
    // 40000 becomes 32767; a bare cast would wrap it to -25536, on the opposite side of the
    // window.
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// The buttons come from the caller's mask, but Shift and Ctrl are read from SDL at the time of the
// call, not from the event.
uint8_t PointerFlags(uint32_t buttonMask)
{
    uint8_t flags = 0;
    if (buttonMask & SDL_BUTTON_LMASK)
        flags |= kPlatPointerFlagLeft;
    if (buttonMask & SDL_BUTTON_RMASK)
        flags |= kPlatPointerFlagRight;
    if (buttonMask & SDL_BUTTON_MMASK)
        flags |= kPlatPointerFlagMiddle;
    if (buttonMask & SDL_BUTTON_X1MASK)
        flags |= kPlatPointerFlagX1;
    if (buttonMask & SDL_BUTTON_X2MASK)
        flags |= kPlatPointerFlagX2;
    const SDL_Keymod mods = PlatSdl().GetModState();
    if (mods & KMOD_SHIFT)
        flags |= kPlatPointerFlagShift;
    if (mods & KMOD_CTRL)
        flags |= kPlatPointerFlagControl;
    return flags;
}
} // namespace

void PlatWindow::TranslateEvent(const PlatNativeEvent& native)
{
    const SDL_Event& event = native.sdl;
    if (!m_window)
        return;
    // Events name their window by this id. Window and mouse events meant for another window are
    // left out below.
    const uint32_t ownId = PlatSdl().GetWindowID(AsSdl(m_window));
    PlatWindowMessage message;
    switch (event.type) {
    case SDL_QUIT:
        // The last window's close button also ends in a quit request; report it once.
        if (!m_closeRequested) {
            message.kind = PlatWindowMessageKind::Close;
            QueueMessage(message);
        }
        return;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != ownId)
            return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // These produce no message, only a higher exposure count.
            ++m_exposures;
            return;
        case SDL_WINDOWEVENT_CLOSE:
            if (m_closeRequested)
                return;
            message.kind = PlatWindowMessageKind::Close;
            break;
        case SDL_WINDOWEVENT_SHOWN:
            ++m_exposures;
            message.kind = PlatWindowMessageKind::Show;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            message.kind = PlatWindowMessageKind::Hide;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            message.kind = PlatWindowMessageKind::GainFocus;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            message.kind = PlatWindowMessageKind::LoseFocus;
            break;
        default:
            return;
        }
        QueueMessage(message);
        return;
    case SDL_MOUSEMOTION:
        if (event.motion.windowID != ownId)
            return;
        message.kind = PlatWindowMessageKind::Pointer;
        message.pointerKind = PlatPointerKind::Move;
        message.x = ClampCoordinate(event.motion.x);
        message.y = ClampCoordinate(event.motion.y);
        message.keyFlags = PointerFlags(event.motion.state);
        QueueMessage(message);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != ownId)
            return;
        // A negative result marks a button the program has no number for; its press and release
        // are both ignored.
        const int32_t button = PlatPointerButtonFromSdl(event.button.button);
        if (button < 0)
            return;
        message.kind = PlatWindowMessageKind::Pointer;
        // Presses 1 to 4 of a quick run give ButtonDown, DoubleClick, ButtonDown, DoubleClick. A
        // DoubleClick stands in place of the ButtonDown, so code that tracks held buttons must
        // treat it as a press too.
        if (event.type == SDL_MOUSEBUTTONUP)
            message.pointerKind = PlatPointerKind::ButtonUp;
        else if (event.button.clicks >= 2 && event.button.clicks % 2 == 0)
            message.pointerKind = PlatPointerKind::DoubleClick; // every second click of a run
        else
            message.pointerKind = PlatPointerKind::ButtonDown;
        message.button = uint32_t(button);
        message.x = ClampCoordinate(event.button.x);
        message.y = ClampCoordinate(event.button.y);
        // A button event names only the button that changed, so the set of held ones is asked of
        // SDL; a motion event brings its own.
        message.keyFlags = PointerFlags(PlatSdl().GetMouseState(nullptr, nullptr));
        QueueMessage(message);
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (event.wheel.windowID != ownId)
            return;
        // Smooth wheels and touchpads report parts of a notch, such as 0.25, in preciseY while the
        // whole-number y is still 0. When preciseY is 0 the whole count is used.
        float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : float(event.wheel.y);
        // SDL marks reversed ("natural") scrolling this way; negating gives the same sign for the
        // same wheel movement under either setting.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // Purely sideways scrolling arrives here as 0 and yields no message.
        if (!std::isfinite(notches) || notches == 0.0f)
            return;
        message.kind = PlatWindowMessageKind::Pointer;
        message.pointerKind = PlatPointerKind::Wheel;
        message.x = ClampCoordinate(event.wheel.mouseX);
        message.y = ClampCoordinate(event.wheel.mouseY);
        message.keyFlags = PointerFlags(PlatSdl().GetMouseState(nullptr, nullptr));
        message.wheel = notches;
        QueueMessage(message);
        return;
    }
    default:
        return;
    }
}
