// Controllers through SDL's virtual joysticks: the same path as a real pad, from
// device-added to axis, button and hat events, to device-removed.
#include "engine/platform/input/PlatInputConvert.h"
#include "engine/platform/input/PlatInputDevices.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test gets its own PlatInputDevices and at most one virtual pad. m_index and m_handle record
// what SDL still holds for the test, so TearDown can clean up from whatever point the test stopped
// at.
class PlatJoystickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body but still run TearDown, which then
        // finds both pad fields at their empty values.
        ASSERT_TRUE(m_devices.Open()) << m_devices.LastError();
        // Handles whatever opening left queued, because Plug expects the hotplug serial to move by
        // exactly one.
        m_devices.PumpEvents();
    }

    void TearDown() override
    {
        // The handle is closed before its device is detached. Both steps are conditional because
        // Unplug may already have done them, and one test attaches a pad without opening a handle.
        if (m_handle)
            SDL_JoystickClose(m_handle);
        if (m_index >= 0)
            SDL_JoystickDetachVirtual(m_index);
    }

    // Plugs in a virtual pad and answers the device number the layer gave it.
    uint32_t Plug()
    {
        const uint32_t serial = m_devices.GetHotplugSerial();
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 16, 2);
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
        // void.
        EXPECT_GE(m_index, 0) << SDL_GetError();
        m_devices.PumpEvents();
        EXPECT_EQ(m_devices.GetHotplugSerial(), serial + 1);
        // The test's own handle, needed because SDL's virtual setters take an SDL_Joystick and not
        // an index.
        m_handle = SDL_JoystickOpen(m_index);
        EXPECT_NE(m_handle, nullptr) << SDL_GetError();
        // Takes the pad to be the highest device number. This also holds after a replug as long as
        // the pad gets its old last slot back.
        const uint32_t device = m_devices.GetDeviceCount() - 1;
        Settle(device);
        return device;
    }

    void Unplug()
    {
        SDL_JoystickClose(m_handle);
        // Cleared before the assertion below, which can return early: TearDown then won't close
        // the handle twice but will still try the detach, as m_index is kept.
        m_handle = nullptr;
        ASSERT_EQ(SDL_JoystickDetachVirtual(m_index), 0) << SDL_GetError();
        m_index = -1;
        m_devices.PumpEvents();
    }

    // The first update after opening reports every axis once; take those away.
    void Settle(uint32_t device)
    {
        m_devices.PumpEvents();
        Read(device);
    }

    // Drains up to 50 queued events in one call and keeps just the count reported, so callers can
    // check the exact number of events.
    std::vector<PlatInputEvent> Read(uint32_t device)
    {
        PlatInputEvent batch[50];
        size_t count = 0;
        EXPECT_EQ(m_devices.ReadEvents(device, batch, 50, count), PlatReadStatus::Ok);
        return std::vector<PlatInputEvent>(batch, batch + count);
    }

    PlatInputDevices m_devices;
    // SDL's device index, where 0 is valid, so -1 stands for no pad.
    int m_index = -1;
    SDL_Joystick* m_handle = nullptr;
};

} // namespace

TEST_F(PlatJoystickTest, PluggedPadIsDescribed)
{
    const uint32_t device = Plug();
    EXPECT_GE(device, kPlatFirstJoystickDevice);
    EXPECT_TRUE(m_devices.IsAttached(device));
    PlatDeviceInfo info;
    ASSERT_TRUE(m_devices.GetDeviceInfo(device, info));
    EXPECT_EQ(info.type, PlatDeviceType::Joystick);
    EXPECT_EQ(info.deviceNumber, device);
    EXPECT_EQ(info.axisCount, 6u);
    EXPECT_EQ(info.buttonCount, 16u);
    EXPECT_EQ(info.povCount, 2u);
    EXPECT_EQ(info.axisMin, -32768);
    EXPECT_EQ(info.axisMax, 32767);
    std::string name;
    // Object codes count from zero: with 6 axes, 5 is the last that has a name and 6 the first
    // that is refused. Button 16 is likewise one past the end.
    EXPECT_TRUE(m_devices.GetObjectName(device, PlatObjectKind::JoystickAxis, 5, name));
    EXPECT_EQ(name, "Axis 5");
    EXPECT_TRUE(m_devices.GetObjectName(device, PlatObjectKind::Pov, 1, name));
    EXPECT_EQ(name, "POV 1");
    EXPECT_FALSE(m_devices.GetObjectName(device, PlatObjectKind::JoystickAxis, 6, name));
    EXPECT_FALSE(m_devices.GetObjectName(device, PlatObjectKind::Button, 16, name));
}

TEST_F(PlatJoystickTest, AxisPositionsThroughTheDeadZone)
{
    const uint32_t device = Plug();
    const struct
    {
        const char* label;
        int16_t raw;
        // The figures agree with a dead zone of 0.125 and the remainder stretched back to full
        // range: half right is about 0.5, and (0.5 - 0.125) / 0.875 = 0.428571. Raw 4095
        // normalises to about 0.12499, just inside, so it gives 0.
        float afterDeadZone;
    } cases[] = {
        {"full left", -32768, -1.0f},
        {"full right", 32767, 1.0f},
        {"half right", 16384, 0.428571f},
        {"half left", -16384, -0.428571f},
        {"inside the dead zone", 4095, 0.0f},
        {"inside the dead zone, negative", -4096, 0.0f},
        {"centre", 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // SDL reports an axis only when its value changes, so each case must differ from the one
        // before it to yield its single event.
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(m_handle, 1, c.raw), 0) << SDL_GetError();
        m_devices.PumpEvents();
        const std::vector<PlatInputEvent> events = Read(device);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].deviceType, PlatDeviceType::Joystick);
        EXPECT_EQ(events[0].objectKind, PlatObjectKind::JoystickAxis);
        EXPECT_EQ(events[0].deviceNumber, device);
        EXPECT_EQ(events[0].objectCode, 1u);
        EXPECT_EQ(events[0].data, c.raw);
        EXPECT_NEAR(events[0].value, PlatNormaliseAxis(c.raw, -32768, 32767), 1e-7f);
        // Events carry the normalised value with no dead zone applied; the caller applies it as a
        // separate step, as here.
        EXPECT_NEAR(PlatApplyAxisDeadZone(events[0].value), c.afterDeadZone, 1e-4f); // SDL's range is uneven by one
        PlatDeviceState state;
        ASSERT_TRUE(m_devices.GetDeviceState(device, state));
        EXPECT_EQ(state.axes[1], events[0].value);
    }
}

TEST_F(PlatJoystickTest, HatsGiveAnglesAndCentred)
{
    const uint32_t device = Plug();
    const struct
    {
        const char* label;
        uint8_t hat;
        // Hundredths of a degree, clockwise from up: right is 9000, or 90 degrees, which is 1.5708
        // radians. Centred has its own raw marker and a value of -1, which no real angle can have.
        uint32_t raw;
        float radians;
    } cases[] = {
        {"up", SDL_HAT_UP, 0, 0.0f},
        {"right", SDL_HAT_RIGHT, 9000, 1.5708f},
        {"down right", SDL_HAT_RIGHTDOWN, 13500, 2.3562f},
        {"down", SDL_HAT_DOWN, 18000, 3.1416f},
        {"left", SDL_HAT_LEFT, 27000, 4.7124f},
        {"up left", SDL_HAT_LEFTUP, 31500, 5.4978f},
        {"centred", SDL_HAT_CENTERED, kPlatPovCentred, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(SDL_JoystickSetVirtualHat(m_handle, 1, c.hat), 0) << SDL_GetError();
        m_devices.PumpEvents();
        const std::vector<PlatInputEvent> events = Read(device);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].objectKind, PlatObjectKind::Pov);
        EXPECT_EQ(events[0].objectCode, 1u);
        // The event's data is signed, so it is cast to compare with the unsigned raw angle and the
        // centred marker.
        EXPECT_EQ(uint32_t(events[0].data), c.raw);
        EXPECT_NEAR(events[0].value, c.radians, 1e-4f);
    }
}

TEST_F(PlatJoystickTest, ButtonsPressAndRelease)
{
    const uint32_t device = Plug();
    ASSERT_EQ(SDL_JoystickSetVirtualButton(m_handle, 3, SDL_PRESSED), 0);
    // The press needs its own pump: a virtual button holds just its latest state, so a release set
    // before pumping would hide it.
    m_devices.PumpEvents();
    PlatDeviceState state;
    ASSERT_TRUE(m_devices.GetDeviceState(device, state));
    EXPECT_EQ(state.buttons[3], 1);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(m_handle, 3, SDL_RELEASED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(m_handle, 15, SDL_PRESSED), 0);
    m_devices.PumpEvents();

    const std::vector<PlatInputEvent> events = Read(device);
    // Reading the state earlier took nothing from the queue, so the first press is still there,
    // followed by the two changes from the second pump.
    ASSERT_EQ(events.size(), 3u);
    const struct
    {
        uint32_t button;
        int32_t pressed;
    } expected[] = {{3, 1}, {3, 0}, {15, 1}};
    for (size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].objectKind, PlatObjectKind::Button);
        EXPECT_EQ(events[i].objectCode, expected[i].button);
        EXPECT_EQ(events[i].data, expected[i].pressed);
    }
}

TEST_F(PlatJoystickTest, UnplugAndPlugBackKeepsTheNumber)
{
    const uint32_t device = Plug();
    // Button 0 is left held on purpose, so the unplug has a pressed state to clear.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(m_handle, 0, SDL_PRESSED), 0);
    m_devices.PumpEvents();

    const uint32_t serial = m_devices.GetHotplugSerial();
    Unplug();
    EXPECT_EQ(m_devices.GetHotplugSerial(), serial + 1);
    EXPECT_FALSE(m_devices.IsAttached(device));
    // Starts at 5 so that the zero checked below must have been written by ReadEvents.
    size_t count = 5;
    PlatInputEvent events[4];
    EXPECT_EQ(m_devices.ReadEvents(device, events, 4, count), PlatReadStatus::NotAttached);
    EXPECT_EQ(count, 0u);
    PlatDeviceState state;
    // The state of an unplugged device can still be queried, unlike its events, and reads as
    // released.
    ASSERT_TRUE(m_devices.GetDeviceState(device, state));
    EXPECT_EQ(state.buttons[0], 0) << "an unplugged pad holds nothing";

    const uint32_t again = Plug();
    EXPECT_EQ(again, device);
    EXPECT_TRUE(m_devices.IsAttached(device));
    // The count shows that the old slot was reused and no second one was added.
    EXPECT_EQ(m_devices.GetDeviceCount(), device + 1);
}

TEST_F(PlatJoystickTest, PadPresentBeforeOpeningIsFound)
{
    // SetUp has already opened m_devices, so SDL's joystick support is running and can accept the
    // pad before the second object opens. Storing the index lets TearDown detach it.
    m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(m_index, 0) << SDL_GetError();
    PlatInputDevices late;
    ASSERT_TRUE(late.Open()) << late.LastError();
    const uint32_t count = late.GetDeviceCount();
    ASSERT_GE(count, 3u);
    EXPECT_TRUE(late.IsAttached(count - 1));
    // Its added event may still be queued; it must not attach the pad a second time.
    late.PumpEvents();
    // SDL has one event queue per process, so both objects are pumped before the count is checked
    // again.
    m_devices.PumpEvents();
    EXPECT_EQ(late.GetDeviceCount(), count);
}
