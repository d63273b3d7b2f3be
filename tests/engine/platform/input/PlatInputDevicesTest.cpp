/*
 * Drives the input devices through SDL's own event queue, without real key presses or mouse moves.
 * A test pushes made-up SDL events, calls PumpEvents to have the devices take them in, then reads
 * the buffered events with Drain or asks for the current state. The two answer differently: the
 * buffer holds a limited list of changes in order, while the state holds the latest values even
 * when the buffer had no room. Without a PumpEvents call after the pushes, neither would show
 * them. The last test leaves its devices unopened.
 */
#include "engine/platform/input/PlatInputDevices.h"

#include "engine/platform/input/PlatInputConvert.h"
#include "engine/platform/input/PlatKeyCode.h"
#include "engine/platform/input/PlatNativeEvent.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class PlatInputDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT failing in SetUp keeps the test body from running, so the tests can count on
        // open devices.
        ASSERT_TRUE(m_devices.Open()) << m_devices.LastError();
        m_devices.PumpEvents(); // whatever SDL queued at start
        // The tests compare whole lists of events, so anything left from the start would shift
        // every entry.
        Drain(kPlatKeyboardDevice);
        Drain(kPlatMouseDevice);
    }

    // Reads batches of 50 until one comes back short, which means the buffer is empty: 120 events
    // arrive as 50, 50 and 20, and exactly 100 take a third, empty read. The expected status holds
    // for the first read only; later ones must be Ok.
    std::vector<PlatInputEvent> Drain(uint32_t device, PlatReadStatus expected = PlatReadStatus::Ok)
    {
        std::vector<PlatInputEvent> all;
        PlatInputEvent batch[50];
        for (;;) {
            size_t count = 0;
            const PlatReadStatus status = m_devices.ReadEvents(device, batch, 50, count);
            EXPECT_EQ(status, expected);
            expected = PlatReadStatus::Ok; // an overflow is reported once
            all.insert(all.end(), batch, batch + count);
            if (count < 50)
                return all;
        }
    }

    // Takes the scancode as an int so that a test can pass one SDL does not define. SDL_PushEvent
    // returns 1 only if the event was queued. A failing ASSERT here leaves just this helper; the
    // test is marked as failed but runs on.
    static void PushKey(uint32_t type, int scancode, uint8_t repeat = 0)
    {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = SDL_Scancode(scancode);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void PushText(const char* text)
    {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The event holds its text in a small fixed array, so a longer text would be cut to fit,
        // still ending in a zero.
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // Only the relative movement is filled in; the pointer's position stays 0.
    static void PushMotion(int32_t dx, int32_t dy)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void PushButton(uint32_t type, uint8_t button)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = button;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // SDL gives whole notches in y and the exact amount in preciseY. Both are passed separately so
    // that a test can send a quarter notch, for which y is 0.
    static void PushWheel(int32_t y, float preciseY, uint32_t direction = SDL_MOUSEWHEEL_NORMAL)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        event.wheel.preciseY = preciseY;
        event.wheel.direction = direction;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // A new fixture object, and so a new set of devices, is made for each test, but SDL's event
    // queue is shared by the whole process.
    PlatInputDevices m_devices;
};

} // namespace

TEST_F(PlatInputDevicesTest, KeyboardAndMouseAreAlwaysPresent)
{
    // At least two, not exactly two: a controller plugged into the machine may add to the count.
    ASSERT_GE(m_devices.GetDeviceCount(), 2u);
    PlatDeviceInfo info;
    ASSERT_TRUE(m_devices.GetDeviceInfo(kPlatKeyboardDevice, info));
    EXPECT_EQ(info.type, PlatDeviceType::Keyboard);
    EXPECT_EQ(info.buttonCount, 256u);
    ASSERT_TRUE(m_devices.GetDeviceInfo(kPlatMouseDevice, info));
    EXPECT_EQ(info.type, PlatDeviceType::Mouse);
    EXPECT_EQ(info.buttonCount, 8u);
    EXPECT_EQ(info.axisCount, 3u);
    EXPECT_TRUE(m_devices.IsAttached(kPlatKeyboardDevice));
    EXPECT_TRUE(m_devices.IsAttached(kPlatMouseDevice));
}

// Only a real change of a key the engine knows is buffered: of the eight events pushed, four come
// back.
TEST_F(PlatInputDevicesTest, KeyChangesArriveInOrderWithoutRepeats)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, 1); // auto-repeat
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_F24); // no engine key
    PushKey(SDL_KEYDOWN, 9999);             // outside SDL's range
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A); // already up
    PushKey(SDL_KEYUP, SDL_SCANCODE_LSHIFT);
    m_devices.PumpEvents();

    const std::vector<PlatInputEvent> events = Drain(kPlatKeyboardDevice);
    const struct
    {
        uint32_t key;
        int32_t pressed;
    } expected[] = {{PlatKey::A, 1}, {PlatKey::LeftShift, 1}, {PlatKey::A, 0}, {PlatKey::LeftShift, 0}};
    // The loop below indexes expected by the number of events, so a wrong count has to end the
    // test here.
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].deviceType, PlatDeviceType::Keyboard);
        EXPECT_EQ(events[i].objectKind, PlatObjectKind::Button);
        EXPECT_EQ(events[i].deviceNumber, kPlatKeyboardDevice);
        EXPECT_EQ(events[i].objectCode, expected[i].key);
        EXPECT_EQ(events[i].data, expected[i].pressed);
    }
    PlatDeviceState state;
    ASSERT_TRUE(m_devices.GetDeviceState(kPlatKeyboardDevice, state));
    EXPECT_EQ(state.buttons[PlatKey::A], 0);
}

// Characters share the keyboard's buffer with key changes, one event per code point, so their
// order against the keys is kept. The text after the repeat is missing from the result, while the
// text after the release is there: the repeat does not silence what comes later.
TEST_F(PlatInputDevicesTest, TypedTextFollowsItsKeyAsCharactersButNotForARepeat)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushText("a");
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, 1); // auto-repeat: its text is the game's to repeat
    PushText("a");
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    PushText("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"); // several characters at once (an input method)
    PushText("\xFFx\xC3");                            // malformed bytes are passed over
    m_devices.PumpEvents();

    const std::vector<PlatInputEvent> events = Drain(kPlatKeyboardDevice);
    std::vector<std::pair<PlatObjectKind, int32_t>> got;
    for (const PlatInputEvent& e : events)
        got.emplace_back(e.objectKind, e.data);
    // Two pushes of "a" give one 'a'. Of the malformed text only 'x' is left, as 0xFF starts no
    // sequence and 0xC3 lacks its second byte.
    const std::vector<std::pair<PlatObjectKind, int32_t>> expected = {
        {PlatObjectKind::Button, 1},       {PlatObjectKind::Character, 'a'},    {PlatObjectKind::Button, 0},
        {PlatObjectKind::Character, 0xE9}, {PlatObjectKind::Character, 0x20AC}, {PlatObjectKind::Character, 0x1F600},
        {PlatObjectKind::Character, 'x'}};
    EXPECT_EQ(got, expected);
}

TEST_F(PlatInputDevicesTest, HeldKeyShowsInTheState)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    m_devices.PumpEvents();
    PlatDeviceState state;
    // The events were not read first: PumpEvents alone brings the state up to date.
    ASSERT_TRUE(m_devices.GetDeviceState(kPlatKeyboardDevice, state));
    EXPECT_EQ(state.buttons[PlatKey::Space], 1);
}

// A motion becomes one event for each axis that moved, so (5, -3) gives two and (0, 7) gives one.
// Button codes follow the device numbering, where right is 1 and middle is 2. The second press of
// the left button and button 20 leave no event.
TEST_F(PlatInputDevicesTest, MouseMotionButtonsAndWheel)
{
    PushMotion(5, -3);
    PushMotion(0, 7);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT); // already down
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONDOWN, 20); // beyond the eight buttons
    PushWheel(1, 1.0f);
    PushWheel(-2, -2.0f);
    PushWheel(1, 1.0f, SDL_MOUSEWHEEL_FLIPPED);
    PushWheel(0, 0.25f); // a fine-grained wheel
    m_devices.PumpEvents();

    const std::vector<PlatInputEvent> events = Drain(kPlatMouseDevice);
    // One wheel notch is 120 units: two notches back are -240 and a quarter notch is 30, which
    // shows that the exact amount counts and not the whole notches, 0 there. A flipped wheel has
    // its sign turned round, so 1 gives -120.
    const struct
    {
        const char* label;
        PlatObjectKind kind;
        uint32_t code;
        int32_t data;
    } expected[] = {
        {"x move", PlatObjectKind::MouseAxis, kPlatMouseAxisX, 5},
        {"y move", PlatObjectKind::MouseAxis, kPlatMouseAxisY, -3},
        {"y only", PlatObjectKind::MouseAxis, kPlatMouseAxisY, 7},
        {"left down", PlatObjectKind::Button, 0, 1},
        {"right down", PlatObjectKind::Button, 1, 1},
        {"middle down", PlatObjectKind::Button, 2, 1},
        {"side down", PlatObjectKind::Button, 3, 1},
        {"left up", PlatObjectKind::Button, 0, 0},
        {"wheel away", PlatObjectKind::MouseAxis, kPlatMouseAxisWheel, 120},
        {"wheel back twice", PlatObjectKind::MouseAxis, kPlatMouseAxisWheel, -240},
        {"flipped wheel", PlatObjectKind::MouseAxis, kPlatMouseAxisWheel, -120},
        {"quarter notch", PlatObjectKind::MouseAxis, kPlatMouseAxisWheel, 30},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(events[i].deviceType, PlatDeviceType::Mouse);
        EXPECT_EQ(events[i].deviceNumber, kPlatMouseDevice);
        EXPECT_EQ(events[i].objectKind, expected[i].kind);
        EXPECT_EQ(events[i].objectCode, expected[i].code);
        EXPECT_EQ(events[i].data, expected[i].data);
    }
    PlatDeviceState state;
    ASSERT_TRUE(m_devices.GetDeviceState(kPlatMouseDevice, state));
    // The state holds the last movement of each axis, not a sum: y is 7 and not -3 + 7 = 4, and x
    // keeps its 5 because the second motion had none.
    EXPECT_EQ(state.mouseAxes[kPlatMouseAxisX], 5);
    EXPECT_EQ(state.mouseAxes[kPlatMouseAxisY], 7);
    EXPECT_EQ(state.mouseAxes[kPlatMouseAxisWheel], 30);
    EXPECT_EQ(state.buttons[0], 0);
    EXPECT_EQ(state.buttons[1], 1);
}

// Presses and releases of one key alternate, so that each push is a change and would be buffered
// if there were room. The ten beyond the capacity are lost. The check of the final state relies on
// kBufferedEvents being even: the last push then has an odd index and is a release.
TEST_F(PlatInputDevicesTest, FullBufferDropsLaterEventsAndSaysSoOnce)
{
    const size_t pushed = PlatInputDevices::kBufferedEvents + 10;
    for (size_t i = 0; i < pushed; ++i)
        PushKey(i % 2 ? SDL_KEYUP : SDL_KEYDOWN, SDL_SCANCODE_B);
    m_devices.PumpEvents();

    // Drain expects the overflow on the first read and Ok on those after it, which is the "once"
    // of the test's name.
    const std::vector<PlatInputEvent> events = Drain(kPlatKeyboardDevice, PlatReadStatus::Overflow);
    ASSERT_EQ(events.size(), PlatInputDevices::kBufferedEvents);
    // Starting with a press and alternating without a gap, these are the oldest events; nothing
    // buffered was overwritten by a later one.
    for (size_t i = 0; i < events.size(); ++i)
        ASSERT_EQ(events[i].data, i % 2 ? 0 : 1) << i;
    // The state follows every change, buffered or not: the last one was a release.
    PlatDeviceState state;
    ASSERT_TRUE(m_devices.GetDeviceState(kPlatKeyboardDevice, state));
    EXPECT_EQ(state.buttons[PlatKey::B], 0);
}

// Dropping a mouse move would lose distance for good, so once the buffer is full a move is added
// to one already waiting on the same axis. With room for only 4 events, say, it would hold left
// down, x 1, y -2, x 1, and later moves would go into the x and y entries there.
TEST_F(PlatInputDevicesTest, FullBufferAddsMouseMovesUpInsteadOfDroppingThem)
{
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    // The press takes one place and each motion needs two, so the buffer is full about halfway
    // through the loop.
    const size_t moves = PlatInputDevices::kBufferedEvents; // two events each
    for (size_t i = 0; i < moves; ++i)
        PushMotion(1, -2);
    PushWheel(1, 1.0f);                             // lost: no wheel move to join
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT); // lost
    PushMotion(1000, 0);                            // still joins the last x move
    m_devices.PumpEvents();

    const std::vector<PlatInputEvent> events = Drain(kPlatMouseDevice, PlatReadStatus::Overflow);
    // Joining moves does not hide the overflow: the lost wheel and button events still have to be
    // reported, and the buffer holds exactly its capacity.
    ASSERT_EQ(events.size(), PlatInputDevices::kBufferedEvents);
    EXPECT_EQ(events.front().objectKind, PlatObjectKind::Button);
    int64_t x = 0, y = 0;
    for (const PlatInputEvent& e : events) {
        if (e.objectKind != PlatObjectKind::MouseAxis)
            continue;
        ASSERT_NE(e.objectCode, kPlatMouseAxisWheel);
        (e.objectCode == kPlatMouseAxisX ? x : y) += e.data;
    }
    // Nothing is missing from the totals: 1 for each move plus the late 1000 on x, and -2 for each
    // move on y, where the late one adds nothing.
    EXPECT_EQ(x, int64_t(moves) + 1000);
    EXPECT_EQ(y, -2 * int64_t(moves));
}

TEST_F(PlatInputDevicesTest, UnknownDevicesAndObjectsAreRefused)
{
    PlatInputEvent events[4];
    // Preset to a value that is not 0, to show that a refused read sets the count too.
    size_t count = 7;
    EXPECT_EQ(m_devices.ReadEvents(99, events, 4, count), PlatReadStatus::NoDevice);
    EXPECT_EQ(count, 0u);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_C);
    m_devices.PumpEvents();
    // No buffer to write to is not an error: the read gives Ok with no events and takes none out,
    // whatever capacity is passed.
    EXPECT_EQ(m_devices.ReadEvents(kPlatKeyboardDevice, nullptr, 4, count), PlatReadStatus::Ok);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Drain(kPlatKeyboardDevice).size(), 1u); // still there after a read with no room

    PlatDeviceInfo info;
    PlatDeviceState state;
    EXPECT_FALSE(m_devices.GetDeviceInfo(99, info));
    EXPECT_FALSE(m_devices.GetDeviceState(99, state));
    EXPECT_FALSE(m_devices.IsAttached(99));

    // Rows on both sides of each limit: keys run from 0 to 255 and mouse buttons from 0 to 7. A
    // key without a name of its own gets "Button" and its number, while an index past the end, a
    // kind the device lacks or an unknown device is refused.
    const struct
    {
        const char* label;
        uint32_t device;
        PlatObjectKind kind;
        uint32_t index;
        const char* name; // nullptr: refused
    } cases[] = {
        {"key with a name", kPlatKeyboardDevice, PlatObjectKind::Button, PlatKey::Escape, "Escape"},
        {"key without a name", kPlatKeyboardDevice, PlatObjectKind::Button, 0xFF, "Button 255"},
        {"key past the table", kPlatKeyboardDevice, PlatObjectKind::Button, 256, nullptr},
        {"keyboard has no axes", kPlatKeyboardDevice, PlatObjectKind::MouseAxis, 0, nullptr},
        {"mouse button", kPlatMouseDevice, PlatObjectKind::Button, 7, "Button 7"},
        {"mouse button 8", kPlatMouseDevice, PlatObjectKind::Button, 8, nullptr},
        {"mouse wheel", kPlatMouseDevice, PlatObjectKind::MouseAxis, 2, "Diff 2"},
        {"mouse has no hat", kPlatMouseDevice, PlatObjectKind::Pov, 0, nullptr},
        {"mouse has no absolute axis", kPlatMouseDevice, PlatObjectKind::JoystickAxis, 0, nullptr},
        {"no such device", 99, PlatObjectKind::Button, 0, nullptr},
        {"no such kind", kPlatMouseDevice, PlatObjectKind(17), 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Preset so that a refusal shows the caller's string is not written to.
        std::string name = "untouched";
        const bool ok = m_devices.GetObjectName(c.device, c.kind, c.index, name);
        if (c.name) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(name, c.name);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(name, "untouched");
        }
    }
}

// Does without the fixture, whose SetUp would open the devices. Event handling and pumping must do
// nothing before Open, and even the keyboard and the mouse are not there yet.
TEST(PlatInputDevicesClosed, ClosedDevicesIgnoreEventsAndAnswerNothing)
{
    PlatInputDevices devices;
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.scancode = SDL_SCANCODE_A;
    // Handed over directly instead of through SDL's queue, so that the event surely reaches the
    // closed devices.
    devices.OnPlatformEvent(PlatNativeEvent{event});
    devices.PumpEvents();
    EXPECT_EQ(devices.GetDeviceCount(), 0u);
    size_t count = 3;
    PlatInputEvent out[1];
    EXPECT_EQ(devices.ReadEvents(kPlatKeyboardDevice, out, 1, count), PlatReadStatus::NoDevice);
    EXPECT_EQ(count, 0u);
}
