/*
 * Pushes made-up SDL events at a real window and checks the engine messages that come out. An
 * event waits in SDL's queue until PumpEvents takes it, shows it to the listener if one is set,
 * and turns those the engine knows into messages, which PopWindowMessage hands out one at a time.
 * So a test pushes first, then pumps, then reads. The fixture empties both queues after opening
 * the window, and pushed window events must carry that window's id to count.
 */
#include "engine/platform/input/PlatEventListener.h"
#include "engine/platform/input/PlatInputDevices.h"
#include "engine/platform/input/PlatNativeEvent.h"
#include "engine/platform/window/PlatWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct CountingListener : PlatEventListener
{
    // Copies the type alone, in order of arrival, so nothing refers to the event after the call.
    void OnPlatformEvent(const PlatNativeEvent& event) override { types.push_back(event.sdl.type); }
    std::vector<uint32_t> types;
};

class PlatWindowMessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PlatWindow::Options options;
        options.width = 64;
        options.height = 48;
        options.title = "PlatWindowMessageTest";
        ASSERT_TRUE(m_window.Open(options)) << m_window.LastError();
        m_id = SDL_GetWindowID(SDL_GL_GetCurrentWindow()); // Open made its context current
        // Pumping moves the events of the opening from SDL's queue into the window's, and reading
        // then throws them away. Without both steps they would mix with the messages a test
        // counts.
        m_window.PumpEvents();
        Messages(); // whatever opening the window reported
    }

    // Takes messages until none is left, so a second call returns only what later pumps added.
    // Tests keep the result instead of calling it again.
    std::vector<PlatWindowMessage> Messages()
    {
        std::vector<PlatWindowMessage> all;
        PlatWindowMessage message;
        while (m_window.PopWindowMessage(message))
            all.push_back(message);
        return all;
    }

    void PushWindowEvent(uint8_t what, uint32_t windowId)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.windowID = windowId;
        // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a
        // negative number on error. A failed ASSERT here leaves only this helper, not the test
        // that called it.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    PlatWindow m_window;
    uint32_t m_id = 0;
};

} // namespace

TEST_F(PlatWindowMessageTest, WindowEventsBecomeEngineMessages)
{
    PushWindowEvent(SDL_WINDOWEVENT_HIDDEN, m_id);
    PushWindowEvent(SDL_WINDOWEVENT_SHOWN, m_id);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, m_id);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED, m_id);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, m_id + 100); // another window's
    PushWindowEvent(SDL_WINDOWEVENT_MOVED, m_id);            // nothing the engine maps
    EXPECT_TRUE(m_window.PumpEvents());

    const std::vector<PlatWindowMessage> messages = Messages();
    // Six events go in and four messages come out: hidden gives 258, shown 257, focus lost 259 and
    // focus gained 260. Comparing plain numbers makes the test fail if the enum's values shift.
    const uint32_t expected[] = {258, 257, 259, 260};
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < messages.size(); ++i)
        EXPECT_EQ(uint32_t(messages[i].kind), expected[i]) << i;
}

TEST_F(PlatWindowMessageTest, CloseIsReportedOnceAndEndsThePump)
{
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE, m_id);
    // SDL itself sends a quit after the close of the last window, so both can wait in one pump.
    // Together they must give a single Close.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(m_window.PumpEvents());
    const std::vector<PlatWindowMessage> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, PlatWindowMessageKind::Close);
}

TEST_F(PlatWindowMessageTest, QuitRequestAloneIsAClose)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_FALSE(m_window.PumpEvents());
    const std::vector<PlatWindowMessage> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, PlatWindowMessageKind::Close);
}

TEST_F(PlatWindowMessageTest, PointerEventsInClientCoordinates)
{
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = m_id;
    event.motion.x = 10;
    event.motion.y = 70000; // beyond 16 bits: clamped
    event.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_RMASK;
    ASSERT_EQ(SDL_PushEvent(&event), 1);

    // Of these five events four become messages, as button 40 is dropped. Two clicks make a double
    // click, while a third is an ordinary press again.
    const struct
    {
        uint32_t type;
        uint8_t button;
        uint8_t clicks;
    } buttons[] = {
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 1},
        {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 1},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 2},
        {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 3},
        {SDL_MOUSEBUTTONDOWN, 40, 1}, // no such button
    };
    for (const auto& b : buttons) {
        // SDL_Event is a union, so it is zeroed each time to keep fields of the previous event
        // from showing through in the next.
        event = SDL_Event{};
        event.type = b.type;
        event.button.windowID = m_id;
        event.button.button = b.button;
        event.button.clicks = b.clicks;
        event.button.x = 3;
        event.button.y = 4;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    event = SDL_Event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = m_id;
    // The whole and the fractional step agree, so the expected -1.0 holds whichever of them is
    // read.
    event.wheel.y = -1;
    event.wheel.preciseY = -1.0f;
    event.wheel.mouseX = 5;
    event.wheel.mouseY = 6;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    m_window.PumpEvents();

    const std::vector<PlatWindowMessage> messages = Messages();
    // Engine button numbers differ from SDL's: left is 0, middle 1 and X2 4. The y of 70000 does
    // not fit int16_t and ends at its maximum, 32767.
    const struct
    {
        const char* label;
        PlatPointerKind kind;
        uint32_t button;
        int16_t x, y;
    } expected[] = {
        {"move", PlatPointerKind::Move, 0, 10, 32767},
        {"middle down", PlatPointerKind::ButtonDown, 1, 3, 4},
        {"middle up", PlatPointerKind::ButtonUp, 1, 3, 4},
        {"left double click", PlatPointerKind::DoubleClick, 0, 3, 4},
        {"third click is a press", PlatPointerKind::ButtonDown, 4, 3, 4},
        {"wheel", PlatPointerKind::Wheel, 0, 5, 6},
    };
    ASSERT_EQ(messages.size(), std::size(expected));
    for (size_t i = 0; i < messages.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(messages[i].kind, PlatWindowMessageKind::Pointer);
        EXPECT_EQ(messages[i].pointerKind, expected[i].kind);
        EXPECT_EQ(messages[i].button, expected[i].button);
        EXPECT_EQ(messages[i].x, expected[i].x);
        EXPECT_EQ(messages[i].y, expected[i].y);
    }
    // Only the two pushed buttons are compared, so other flag bits do not matter.
    EXPECT_EQ(messages[0].keyFlags & (kPlatPointerFlagLeft | kPlatPointerFlagRight),
              kPlatPointerFlagLeft | kPlatPointerFlagRight);
    EXPECT_EQ(messages[5].wheel, -1.0f);
}

TEST_F(PlatWindowMessageTest, ListenerSeesEveryEventBeforeTheWindow)
{
    CountingListener listener;
    m_window.SetEventListener(&listener);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, m_id);
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    m_window.PumpEvents();
    // The listener is a local and the window a fixture member that outlives it, so it is detached
    // before the test returns, and before an ASSERT can return early.
    m_window.SetEventListener(nullptr);
    ASSERT_GE(listener.types.size(), 2u);
    // Events from the system may arrive first, so only the last two are compared. The user event
    // has no window id, yet still reaches the listener.
    EXPECT_EQ(listener.types[listener.types.size() - 2], uint32_t(SDL_WINDOWEVENT));
    EXPECT_EQ(listener.types.back(), uint32_t(SDL_USEREVENT));
}

TEST_F(PlatWindowMessageTest, InputDevicesFedByTheWindowPump)
{
    PlatInputDevices devices;
    ASSERT_TRUE(devices.Open()) << devices.LastError();
    m_window.SetEventListener(&devices);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = m_id;
    // Only the relative x is set, so one axis event is expected, carrying the 320 unscaled.
    event.motion.xrel = 320;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    m_window.PumpEvents();
    // Detached for the same reason as any local listener: devices is destroyed before m_window.
    m_window.SetEventListener(nullptr);

    PlatInputEvent events[8];
    size_t count = 0;
    ASSERT_EQ(devices.ReadEvents(kPlatMouseDevice, events, 8, count), PlatReadStatus::Ok);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(events[0].objectKind, PlatObjectKind::MouseAxis);
    EXPECT_EQ(events[0].data, 320);
    // The same motion is also the window's pointer message.
    const std::vector<PlatWindowMessage> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].pointerKind, PlatPointerKind::Move);
}

TEST_F(PlatWindowMessageTest, UnreadMessagesAreCapped)
{
    // Twenty events more than the cap are queued and then pumped at once, with nothing read in
    // between, so the count must stop at the cap.
    for (size_t i = 0; i < PlatWindow::kMaxWindowMessages + 20; ++i)
        PushWindowEvent(i % 2 ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST, m_id);
    m_window.PumpEvents();
    const std::vector<PlatWindowMessage> messages = Messages();
    ASSERT_EQ(messages.size(), PlatWindow::kMaxWindowMessages);
    EXPECT_EQ(messages.front().kind, PlatWindowMessageKind::LoseFocus);
}
