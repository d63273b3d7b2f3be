// The input devices and their manager over a fake device layer: conversions, state, callbacks,
// registration errors, hot-plug and player numbers.
#include "engine/kernel/input/XInputDeviceManagerDx.h"
#include "engine/kernel/input/XJoystickDeviceDx.h"
#include "engine/kernel/input/ZefInputSource.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefPtr.h"
#include "tests/engine/kernel/input/FakeInputSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One log shared by the tests of this program, so SetUp has to empty it.
std::string& LogText()
{
    static std::string text;
    return text;
}
// Appends rather than replaces, so a test can compare several reports, and their order, in one
// string.
void CaptureLog(const char* text, void*)
{
    LogText() += text;
}

// Keeps a copy of each event delivered to it. Callback is static because registration takes a
// plain function and a user pointer; that pointer must be the Recorder, which has to outlive any
// Update that may call it.
struct Recorder
{
    std::vector<XInputEvent> Events;
    static void Callback(const XInputEvent& e, void* user) { static_cast<Recorder*>(user)->Events.push_back(e); }
};

// Installs the fake source and the log hook around each test. The source has to be in place before
// the first call of Manager(), which creates and initialises the manager.
class InputDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogText().clear();
        ZefSetErrorReportHook(&CaptureLog, nullptr);
        ZefSetInputSource(&m_Source);
    }
    void TearDown() override
    {
        // The manager goes first, while the source and the log hook it was used with are still
        // installed. Left to the member's destructor, it would go after both had been removed.
        m_Manager.Reset();
        ZefSetInputSource(nullptr);
        ZefSetErrorReportHook(nullptr, nullptr);
    }
    // Created on first use, so a test can still change the source beforehand, as the test without
    // a device layer does.
    XInputDeviceManager* Manager()
    {
        if (!m_Manager) {
            m_Manager = static_cast<XInputDeviceManager*>(XInputDeviceManagerDx::sClass.CreateInstance());
            EXPECT_EQ(m_Manager->Initialise(0), S_OK);
        }
        return m_Manager.Get();
    }

    // One controller gives the device numbers the tests rely on: 0 keyboard, 1 mouse, 2
    // controller.
    FakeInputSource m_Source{1};
    ZefPtr<XInputDeviceManager> m_Manager;
};

TEST_F(InputDeviceTest, ControllerAxesAndPovsAreConverted)
{
    struct Case
    {
        const char* Name;
        PlatObjectKind Kind;
        int32_t Data;
        float Expected;
        float Tolerance;
    };
    // Axes map 0..65535 onto -1..1, so 32768 lies half a step above the middle: 2 * 32768 / 65535
    // - 1 is about 0.000015. A hat gives radians, 9000 becoming a quarter turn, or exactly -1 when
    // centred. Centred is recognised both as -1 and as 0xFFFF in the low word alone.
    const Case cases[] = {
        {"axis minimum", PlatObjectKind::JoystickAxis, 0, -1.0f, 0.0f},
        {"axis maximum", PlatObjectKind::JoystickAxis, 65535, 1.0f, 0.0f},
        {"axis middle", PlatObjectKind::JoystickAxis, 32768, 0.000015f, 0.000001f},
        {"hat east", PlatObjectKind::Pov, 9000, 1.5708f, 0.0001f},
        {"hat centred", PlatObjectKind::Pov, -1, -1.0f, 0.0f},
        {"hat centred low word", PlatObjectKind::Pov, 0x0000FFFF, -1.0f, 0.0f},
    };
    Recorder recorder;
    ASSERT_EQ(Manager()->SetCallback(&Recorder::Callback, &recorder, kInputDeviceJoystick), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        recorder.Events.clear();
        m_Source.Push(2, c.Kind, 1, c.Data);
        ASSERT_EQ(Manager()->Update(), S_OK);
        ASSERT_EQ(recorder.Events.size(), 1u);
        const XInputEvent& e = recorder.Events[0];
        EXPECT_EQ(e.DeviceType, kInputDeviceJoystick);
        EXPECT_EQ(e.DeviceNumber, 2u);
        EXPECT_EQ(e.ObjectCode, 1u);
        EXPECT_EQ(e.ObjectKind, c.Kind == PlatObjectKind::Pov ? kInputObjectPov : kInputObjectJoystickAxis);
        EXPECT_NEAR(e.Value, c.Expected, c.Tolerance);
        // The index here counts within the type: the first controller is 0, although its device
        // number in the event is 2.
        const XInputDeviceState* state = Manager()->GetDeviceState(kInputDeviceJoystick, 0);
        ASSERT_NE(state, nullptr);
        // Compared exactly, because the state must hold the very value the callback received.
        EXPECT_EQ(c.Kind == PlatObjectKind::Pov ? state->Povs[1] : state->Axes[1], e.Value);
    }
}

TEST_F(InputDeviceTest, KeysAndMouseUpdateTheStateAndReachTheCallbacks)
{
    Recorder keys, mouse, all;
    EXPECT_EQ(Manager()->SetCallback(&Recorder::Callback, &keys, kInputDeviceKeyboard), S_OK);
    EXPECT_EQ(Manager()->SetCallback(&Recorder::Callback, &mouse, kInputDeviceMouse), S_OK);
    // Registering for any device does not take events away from the callbacks of one type: this
    // recorder gets all three, the keyboard's one and the mouse's two.
    EXPECT_EQ(Manager()->SetCallback(&Recorder::Callback, &all, kInputDeviceAny), S_OK);
    m_Source.Push(0, PlatObjectKind::Button, 0x1E, 1);
    m_Source.Push(1, PlatObjectKind::MouseAxis, 0, -7);
    m_Source.Push(1, PlatObjectKind::Button, 2, 1);
    ASSERT_EQ(Manager()->Update(), S_OK);

    ASSERT_EQ(keys.Events.size(), 1u);
    EXPECT_EQ(keys.Events[0].ObjectCode, 0x1Eu);
    EXPECT_EQ(keys.Events[0].Data, 1);
    ASSERT_EQ(mouse.Events.size(), 2u);
    EXPECT_EQ(mouse.Events[0].ObjectKind, kInputObjectMouseAxis);
    EXPECT_EQ(mouse.Events[0].Data, -7);
    EXPECT_EQ(mouse.Events[1].ObjectKind, kInputObjectButton);
    EXPECT_EQ(all.Events.size(), 3u);
    EXPECT_EQ(Manager()->GetDeviceState(kInputDeviceKeyboard, 0)->Buttons[0x1E], 1);
    EXPECT_EQ(Manager()->GetDeviceState(kInputDeviceMouse, 0)->MouseAxes[0], -7);
    EXPECT_EQ(Manager()->GetDeviceState(kInputDeviceMouse, 0)->Buttons[2], 1);

    // The release must clear the stored button as well as reach the callback.
    m_Source.Push(0, PlatObjectKind::Button, 0x1E, 0);
    EXPECT_EQ(Manager()->Update(), S_OK);
    EXPECT_EQ(Manager()->GetDeviceState(kInputDeviceKeyboard, 0)->Buttons[0x1E], 0);
    EXPECT_EQ(keys.Events.back().Data, 0);
}

TEST_F(InputDeviceTest, APollReadsEveryBufferedEventNotJustOneBufferFull)
{
    Recorder keys;
    EXPECT_EQ(Manager()->SetCallback(&Recorder::Callback, &keys, kInputDeviceKeyboard), S_OK);
    // ReadEvents returns no more than the caller's capacity, so a single Update has to keep
    // reading until the queue is empty to deliver all 130.
    for (int i = 0; i < 130; ++i)
        m_Source.Push(0, PlatObjectKind::Button, 0x10, i % 2);
    EXPECT_EQ(Manager()->Update(), S_OK);
    EXPECT_EQ(keys.Events.size(), 130u);
}

TEST_F(InputDeviceTest, ObjectCallbacksSeeOnlyTheirObjectAndKeepItsValue)
{
    Recorder space;
    XInputEvent object;
    // The description acts as a filter: any device type, but only button 0x39. The press of 0x1E
    // pushed first must not arrive.
    object.DeviceType = kInputDeviceAny;
    object.DeviceNumber = 0;
    object.ObjectKind = kInputObjectButton;
    object.ObjectCode = 0x39;
    ASSERT_EQ(Manager()->RegisterObjectCallback(&Recorder::Callback, &space, object), S_OK);
    m_Source.Push(0, PlatObjectKind::Button, 0x1E, 1);
    m_Source.Push(0, PlatObjectKind::Button, 0x39, 1);
    EXPECT_EQ(Manager()->Update(), S_OK);
    ASSERT_EQ(space.Events.size(), 1u);
    EXPECT_EQ(space.Events[0].ObjectCode, 0x39u);
    EXPECT_EQ(Manager()->UnregisterObjectCallback(&Recorder::Callback, &space, object), S_OK);
    // The first call removed the registration, so the same description is no longer found. The
    // exact log comparison below also shows that the successful calls reported nothing.
    EXPECT_EQ(Manager()->UnregisterObjectCallback(&Recorder::Callback, &space, object), E_FAIL);
    EXPECT_EQ(LogText(), "Failed to unregister callback - callback not found.\n");
}

TEST_F(InputDeviceTest, RegistrationErrorsAreReported)
{
    struct Case
    {
        const char* Name;
        uint32_t DeviceNumber;
        uint32_t WrongType;
        const char* Line;
    };
    // Each device is asked to register an object of a type other than its own, and must refuse
    // with a line naming its own type.
    const Case cases[] = {
        {"keyboard", 0, kInputDeviceMouse, "Failed to register keyboard callback - wrong device specified.\n"},
        {"mouse", 1, kInputDeviceJoystick, "Failed to register mouse callback - wrong device specified.\n"},
        {"joystick", 2, kInputDeviceKeyboard, "Failed to register joystick callback - wrong device specified.\n"},
    };
    Recorder r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        LogText().clear();
        XInputDevice* device = Manager()->GetDevice(c.DeviceNumber);
        ASSERT_NE(device, nullptr);
        XInputEvent object;
        object.DeviceType = c.WrongType;
        EXPECT_EQ(device->RegisterObjectCallback(&Recorder::Callback, &r, object), E_FAIL);
        EXPECT_EQ(LogText(), c.Line);
    }
    LogText().clear();
    // 4 and 7 are not device types the manager knows. Both calls fail, and their lines add up in
    // the log in call order.
    EXPECT_EQ(Manager()->SetCallback(&Recorder::Callback, &r, 4), E_FAIL);
    EXPECT_EQ(Manager()->RemoveCallback(&Recorder::Callback, &r, 7), E_FAIL);
    EXPECT_EQ(LogText(), "Failed to register callback - unrecognised device type.\n"
                         "Failed to unregister callback - unrecognised device type.\n");
}

TEST_F(InputDeviceTest, ObjectNamesFallBackToKindAndIndex)
{
    struct Case
    {
        uint32_t Type;
        uint32_t Kind;
        uint32_t Index;
        ZefResult Result;
        const char* Name;
    };
    // Only the first row has a name from the source. The next four get an empty one and fall back
    // to a word for the kind plus the index, so button 3 becomes "Button 3". The last two fail,
    // one for an unknown kind and one for an index the source refuses (256 and above), and leave
    // the name empty.
    const Case cases[] = {
        {kInputDeviceKeyboard, kInputObjectButton, 1, S_OK, "Escape"},
        {kInputDeviceJoystick, kInputObjectButton, 3, S_OK, "Button 3"},
        {kInputDeviceJoystick, kInputObjectJoystickAxis, 2, S_OK, "Axis 2"},
        {kInputDeviceMouse, kInputObjectMouseAxis, 0, S_OK, "Diff 0"},
        {kInputDeviceJoystick, kInputObjectPov, 1, S_OK, "POV 1"},
        {kInputDeviceJoystick, 4, 0, E_FAIL, ""},
        {kInputDeviceJoystick, kInputObjectButton, 1000, E_FAIL, ""},
    };
    for (const Case& c : cases) {
        // A new string for each row, so the empty name expected after a failure cannot be hidden
        // by the previous row's result.
        XString name;
        EXPECT_EQ(Manager()->GetObjectName(c.Type, 0, c.Kind, c.Index, name), c.Result) << c.Name;
        EXPECT_STREQ(name.c_str(), c.Name);
    }
    XString instance;
    EXPECT_EQ(Manager()->GetInstanceName(kInputDeviceJoystick, 0, instance), S_OK);
    EXPECT_STREQ(instance.c_str(), "Pad");
    // Only one controller exists, so index 5 within that type fails.
    EXPECT_EQ(Manager()->GetInstanceName(kInputDeviceJoystick, 5, instance), E_FAIL);
}

TEST_F(InputDeviceTest, HotPlugAddsNewControllersAndDropsUnpluggedOnes)
{
    Recorder pads;
    EXPECT_EQ(Manager()->SetCallback(&Recorder::Callback, &pads, kInputDeviceJoystick), S_OK);
    // Added after the manager was set up and the callback registered, so the Update below has to
    // find the controller, pass the callback on to it and read its event in one go.
    const uint32_t added = m_Source.AddJoystick();
    ASSERT_EQ(added, 3u);
    m_Source.Push(added, PlatObjectKind::Button, 4, 1);
    ASSERT_EQ(Manager()->Update(), S_OK);
    ASSERT_EQ(pads.Events.size(), 1u); // the new controller got the registered callback
    EXPECT_EQ(pads.Events[0].DeviceNumber, 3u);

    m_Source.SetAttached(2, false);
    uint32_t count = 0;
    // No Update comes between the unplugging and this call, so GetDevices itself has to notice the
    // change. The slot becomes null instead of closing up, which keeps each position equal to its
    // device number: still 4 entries, with the added controller at 3.
    XInputDevice* const* devices = Manager()->GetDevices(&count);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(devices[2], nullptr);
    EXPECT_NE(devices[3], nullptr);
    // Measured as a difference because the earlier Update has already counted reads. With empty
    // queues each polled device costs one read, so polling the unplugged one would show as a
    // fourth.
    const int reads = m_Source.m_Reads;
    EXPECT_EQ(Manager()->Update(), S_OK);
    EXPECT_EQ(m_Source.m_Reads - reads, 3); // keyboard, mouse and the attached controller

    m_Source.SetAttached(2, true);
    // Plugged in again, the controller returns to its old slot.
    devices = Manager()->GetDevices(&count);
    EXPECT_NE(devices[2], nullptr);
}

TEST_F(InputDeviceTest, ALostDeviceLayerFailsTheUpdate)
{
    // Creates the manager while the source still works, so that the failure comes from reading in
    // Update and not from the set-up.
    Manager();
    m_Source.m_Lost = true;
    EXPECT_LT(Manager()->Update(), 0);
}

TEST_F(InputDeviceTest, HighestPlayerCountsConsecutivePlayersFromZero)
{
    struct Case
    {
        const char* Name;
        std::vector<int32_t> Players; // keyboard, mouse, controller
        int32_t Expected;
    };
    // Counting stops at the first missing player, whatever the order of the devices: {2, 0, 1}
    // gives 2, {0, 2, -2} gives 0 because nobody is player 1, and {1, -1, -1} gives -1 because
    // player 0 is missing.
    const std::vector<Case> cases = {
        {"nobody", {-1, -1, -1}, -1}, {"player 0", {0, -1, -1}, 0},       {"players 0 and 1", {1, -1, 0}, 1},
        {"a gap", {0, 2, -2}, 0},     {"player 1 only", {1, -1, -1}, -1}, {"players 0 to 2", {2, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        // Sets all three devices for every case, so no player is carried over from the one before.
        for (uint32_t n = 0; n < 3; ++n)
            Manager()->GetDevice(n)->SetPlayer(c.Players[n]);
        EXPECT_EQ(Manager()->GetHighestPlayer(), c.Expected) << c.Name;
    }
    XInputDevice* pad = Manager()->GetDevice(2);
    // Pending is a third state: the device neither lacks a player nor has one, so the two queries
    // are not opposites of each other.
    pad->SetPlayerPending();
    EXPECT_FALSE(pad->HasNoPlayer());
    EXPECT_FALSE(pad->HasPlayer());
    pad->ClearPlayer();
    EXPECT_TRUE(pad->HasNoPlayer());
    pad->SetDeviceValueAndPlayer(7, 3);
    EXPECT_EQ(pad->GetDeviceValue(), 7);
    EXPECT_TRUE(pad->HasPlayer());
}

TEST_F(InputDeviceTest, WithoutADeviceLayerTheManagerHasNoDevicesAndSaysSo)
{
    // Has to come before the first Manager() call, which would otherwise find the fake source.
    // Initialise is still expected to succeed there; the missing devices show only in the log and
    // as null from GetDevice.
    ZefSetInputSource(nullptr);
    Manager();
    EXPECT_NE(LogText().find("Error creating keyboard device : 0x80004005\n"), std::string::npos);
    EXPECT_EQ(Manager()->Update(), S_OK);
    EXPECT_EQ(Manager()->GetDevice(0), nullptr);
}

TEST_F(InputDeviceTest, TheInterfaceClassesAnswerNotImplemented)
{
    // The interface classes can be created through their own sClass, and their methods answer
    // E_NOTIMPL until a derived class overrides them.
    ZefPtr<XInputDevice> device(static_cast<XInputDevice*>(XInputDevice::sClass.CreateInstance()));
    EXPECT_EQ(device->Poll(), E_NOTIMPL);
    EXPECT_EQ(device->Create(&m_Source, 0), E_NOTIMPL);
    ZefPtr<XInputDeviceManager> manager(
        static_cast<XInputDeviceManager*>(XInputDeviceManager::sClass.CreateInstance()));
    EXPECT_EQ(manager->Update(), E_NOTIMPL);
}

} // namespace
