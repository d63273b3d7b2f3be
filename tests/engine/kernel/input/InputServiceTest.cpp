// The input service: device events become input records that reach its listeners and the
// input mapper; dead zone, mouse accumulation, button order, wheel; rebuilding lost devices.
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/input/InputMapper.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/XInputDeviceManager.h"
#include "engine/kernel/input/ZefInputSource.h"
#include "tests/engine/kernel/input/FakeInputSource.h"
#include "tests/support/KernelTestTasks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace {

// A listener that keeps a copy of every record it is given.
struct Heard
{
    // Id tells which of the members below was filled; the others keep these defaults, so a test
    // has to check Id before it trusts a payload.
    uint16_t Id = 0;
    InputKeyMessage Key{0, 0};
    InputJoystickButtonMessage Button{0, 0, 0};
    InputJoystickAxisMessage Axis{0, 0, 0.0f};
    InputJoystickPovMessage Pov{0, 0, 0.0f};
    InputMouseMessage Mouse;
};

// The service gets a pointer to the listener and to its Link, so both must stay where they are
// while linked. The fixture keeps its listener as a member for that reason.
struct Listener
{
    std::vector<Heard> Records;
    TaskListenerLink Link;

    // self is the first pointer given to AddListener, which is how a static function finds its
    // listener again. The record is copied by value, so tests can look at it after the poll is
    // over.
    static ZefResult Callback(void* self, TaskMessage* message)
    {
        Heard h;
        h.Id = message->GetId();
        // The casts below are unchecked and rely on each id belonging to exactly one message type.
        // A new record type needs a case here and a member in Heard.
        switch (h.Id) {
        case kMsgInputKey:
            h.Key = *static_cast<InputKeyMessage*>(message);
            break;
        case kMsgInputJoystickButton:
            h.Button = *static_cast<InputJoystickButtonMessage*>(message);
            break;
        case kMsgInputJoystickAxis:
            h.Axis = *static_cast<InputJoystickAxisMessage*>(message);
            break;
        case kMsgInputJoystickPov:
            h.Pov = *static_cast<InputJoystickPovMessage*>(message);
            break;
        case kMsgInputMouse:
            h.Mouse = *static_cast<InputMouseMessage*>(message);
            break;
        // An id without a case is still stored, with only Id set, so an unexpected record shows up
        // in the counts the tests check.
        default:
            break;
        }
        static_cast<Listener*>(self)->Records.push_back(h);
        return S_OK;
    }
};

// An input mapper that notes every record it is given.
class RecordingMapper : public InputMapper
{
    ZEF_DECLARE_CLASS(RecordingMapper, InputMapper, "{5c3e1a20-8d4b-4f6e-9a17-000000000101}")
public:
    // The base class handles the record first and its result is passed on unchanged, so the mapper
    // behaves as an ordinary one and the noting is only a side effect.
    ZefResult HandleMessage(TaskMessage* message) override
    {
        const ZefResult r = InputMapper::HandleMessage(message);
        // The start and clean-up messages come from the task's life and not from a device. Leaving
        // them out lets a test compare m_Seen with the pushed events alone.
        if (message->GetId() != kMsgInitialise && message->GetId() != kMsgCleanUp)
            m_Seen.push_back(message->GetId());
        return r;
    }
    std::vector<uint16_t> m_Seen;
};

class InputServiceTest : public ::testing::Test, public KernelFixtureBase
{
protected:
    void SetUp() override
    {
        // The fake source goes in before the service exists, so the devices the service builds
        // come from it.
        ZefSetInputSource(&m_Source);
        m_Service = static_cast<InputService*>(InputService::sClass.CreateInstance());
        ASSERT_NE(m_Manager->AddTask(m_Service.Get()), kNoTask);
        // The listener is linked before the first pass. Tests that count records without clearing
        // them rely on that pass producing none.
        EXPECT_EQ(m_Service->AddListener(&m_Listener, &m_Listener.Link, 0, &Listener::Callback, 0), S_OK);
        Pass(0); // the first update polls
    }
    void TearDown() override
    {
        // The tasks are removed and released while the fake source is still installed. The global
        // pointer is cleared last, because m_Source is destroyed with the fixture and would leave
        // it dangling.
        m_Manager->RemoveAllTasks();
        m_Manager->ReleaseRemovedTasks();
        m_Service.Reset();
        ZefSetInputSource(nullptr);
    }
    // Delivers what is buffered now, whatever the poll rule says.
    void Poll()
    {
        // A failed ASSERT leaves only this helper, not the test that called it. It is here to keep
        // the next line from going through a null manager.
        ASSERT_NE(m_Service->GetDeviceManager(), nullptr);
        EXPECT_EQ(m_Service->GetDeviceManager()->Update(), S_OK);
    }

    FakeInputSource m_Source{1};
    ZefPtr<InputService> m_Service;
    Listener m_Listener;
};

TEST_F(InputServiceTest, AKeyPressAndReleaseGiveTwoKeyRecords)
{
    // Push takes the device number, the kind of object, its code and its data. Device 0 is the
    // keyboard, 1 the mouse and 2 the controller. Both events wait in the buffer for one poll, so
    // this also shows that a press and release are neither merged nor swapped.
    m_Source.Push(0, PlatObjectKind::Button, 0x39, 1);
    m_Source.Push(0, PlatObjectKind::Button, 0x39, 0);
    Poll();
    ASSERT_EQ(m_Listener.Records.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_Listener.Records[i].Id, kMsgInputKey);
        EXPECT_EQ(m_Listener.Records[i].Key.m_KeyCode, 0x39);
    }
    EXPECT_EQ(m_Listener.Records[0].Key.m_Pressed, 1);
    EXPECT_EQ(m_Listener.Records[1].Key.m_Pressed, 0);
}

TEST_F(InputServiceTest, ControllerAxesPassTheDeadZone)
{
    struct Case
    {
        const char* Name;
        // Worked for 36863: 36863 * 2 / 65535 - 1 is just under 0.125, so it falls in the dead
        // zone and gives 0.
        int32_t Data; // over 0..65535
        // Outside the dead zone the rest of the range is stretched back to 0..1, so there is no
        // jump at its edge. For 49151 the raw value is about 0.5, and (0.5 - 0.125) / (1 - 0.125)
        // = 0.428571. The ends stay at -1 and 1.
        float Expected;
    };
    // 0..65535 maps data d to d * 2 / 65535 - 1.
    const Case cases[] = {
        {"centre", 32768, 0.0f},        {"just inside the dead zone", 36863, 0.0f}, // 0.125
        {"half way", 49151, 0.428571f},                                             // 0.5
        {"full left", 0, -1.0f},        {"full right", 65535, 1.0f},
    };
    for (const Case& c : cases) {
        m_Listener.Records.clear();
        m_Source.Push(2, PlatObjectKind::JoystickAxis, 0, c.Data);
        Poll();
        // A value inside the dead zone still gives a record, with 0 in it. The second case repeats
        // the 0 of the first and is reported all the same.
        ASSERT_EQ(m_Listener.Records.size(), 1u) << c.Name;
        EXPECT_EQ(m_Listener.Records[0].Id, kMsgInputJoystickAxis);
        EXPECT_EQ(m_Listener.Records[0].Axis.m_Device, 2u);
        EXPECT_NEAR(m_Listener.Records[0].Axis.m_Value, c.Expected, 0.0001f) << c.Name;
    }
}

TEST_F(InputServiceTest, ControllerButtonsAndHatsBecomeRecords)
{
    m_Source.Push(2, PlatObjectKind::Button, 5, 1);
    m_Source.Push(2, PlatObjectKind::Pov, 0, 18000);
    Poll();
    ASSERT_EQ(m_Listener.Records.size(), 2u);
    EXPECT_EQ(m_Listener.Records[0].Id, kMsgInputJoystickButton);
    EXPECT_EQ(m_Listener.Records[0].Button.m_Button, 5u);
    EXPECT_EQ(m_Listener.Records[0].Button.m_Device, 2);
    EXPECT_EQ(m_Listener.Records[0].Button.m_Pressed, 1);
    EXPECT_EQ(m_Listener.Records[1].Id, kMsgInputJoystickPov);
    // The hat's data is in hundredths of a degree and the record holds radians: 18000 is 180
    // degrees, which is pi.
    EXPECT_NEAR(m_Listener.Records[1].Pov.m_Value, 3.14159f, 0.0001f);
}

TEST_F(InputServiceTest, MouseMovesAccumulateAndStopAtTheEdges)
{
    struct Step
    {
        const char* Name;
        uint32_t Axis;
        int32_t Delta;
        float X;
        float Y;
    };
    // The steps build on each other, so their order matters. Across, 320 counts make 1.0; up and
    // down, 240 do, with the sign turned round: -120 gives +0.5. Movement past an edge is not
    // remembered: after the extra 50, going back 160 gives 1.0 - 0.5 = 0.5 and not 0.65625.
    const Step steps[] = {
        {"320 to the right reaches the edge", 0, 320, 1.0f, 0.0f},
        {"further right stays at the edge", 0, 50, 1.0f, 0.0f},
        {"160 to the left", 0, -160, 0.5f, 0.0f},
        {"moving up raises y", 1, -120, 0.5f, 0.5f},
        {"far down stops at -1", 1, 1000, 0.5f, -1.0f},
    };
    for (const Step& s : steps) {
        m_Listener.Records.clear();
        m_Source.Push(1, PlatObjectKind::MouseAxis, s.Axis, s.Delta);
        Poll();
        ASSERT_EQ(m_Listener.Records.size(), 1u) << s.Name;
        const InputMouseMessage& m = m_Listener.Records[0].Mouse;
        EXPECT_EQ(m.m_Kind, kInputMouseMove) << s.Name;
        EXPECT_EQ(m.m_Button, kInputMouseNoButton);
        // The raw fields hold this one event's delta, neither summed nor clamped. In the second
        // step the raw x is 50 although the position does not move. The other axis must read 0.
        EXPECT_EQ(s.Axis == 0 ? m.m_RawX : m.m_RawY, s.Delta);
        EXPECT_EQ(s.Axis == 0 ? m.m_RawY : m.m_RawX, 0);
        EXPECT_NEAR(m.m_X, s.X, 1e-6f) << s.Name;
        EXPECT_NEAR(m.m_Y, s.Y, 1e-6f) << s.Name;
    }
}

TEST_F(InputServiceTest, MouseButtonsAreReorderedAndTheWheelScaled)
{
    struct Case
    {
        const char* Name;
        PlatObjectKind Kind;
        uint32_t Code;
        int32_t Data;
        int32_t RecordKind;
        int32_t Button;
        float Wheel;
    };
    // Device codes 1 and 2 change places, so right becomes 2 and middle becomes 1, while 0 and 4
    // keep their numbers. Mouse axis 2 is the wheel, whose data is divided by 100: 120 gives 1.2.
    const Case cases[] = {
        {"left down", PlatObjectKind::Button, 0, 1, kInputMouseButtonDown, 0, 0.0f},
        {"right down", PlatObjectKind::Button, 1, 1, kInputMouseButtonDown, 2, 0.0f},
        {"middle up", PlatObjectKind::Button, 2, 0, kInputMouseButtonUp, 1, 0.0f},
        {"side button", PlatObjectKind::Button, 4, 1, kInputMouseButtonDown, 4, 0.0f},
        {"one wheel notch", PlatObjectKind::MouseAxis, 2, 120, kInputMouseWheel, kInputMouseNoButton, 1.2f},
    };
    for (const Case& c : cases) {
        m_Listener.Records.clear();
        m_Source.Push(1, c.Kind, c.Code, c.Data);
        Poll();
        ASSERT_EQ(m_Listener.Records.size(), 1u) << c.Name;
        const InputMouseMessage& m = m_Listener.Records[0].Mouse;
        EXPECT_EQ(m.m_Kind, c.RecordKind) << c.Name;
        EXPECT_EQ(m.m_Button, c.Button) << c.Name;
        EXPECT_NEAR(m.m_Wheel, c.Wheel, 1e-6f) << c.Name;
    }
}

TEST_F(InputServiceTest, TheMapperListensFromItsStartUntilItGoes)
{
    ZefPtr<RecordingMapper> mapper(static_cast<RecordingMapper*>(RecordingMapper::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(mapper.Get()), kNoTask);
    // Nothing here links the mapper by hand; being added as a task is enough for it to find the
    // service and listen.
    EXPECT_TRUE(mapper->IsListening());
    // The events are pushed as keyboard, controller, mouse, which is not the order expected below.
    // The order therefore has to come from the polling and not from the pushes.
    m_Source.Push(0, PlatObjectKind::Button, 0x1C, 1);
    m_Source.Push(2, PlatObjectKind::Button, 0, 1);
    m_Source.Push(1, PlatObjectKind::MouseAxis, 0, 3);
    Poll();
    // Devices are polled in number order: keyboard, mouse, controller.
    EXPECT_EQ(mapper->m_Seen, (std::vector<uint16_t>{kMsgInputKey, kMsgInputMouse, kMsgInputJoystickButton}));
    EXPECT_EQ(m_Listener.Records.size(), 3u); // the other listener still hears everything
    // Removed but still held: it stays linked until its destructor unlinks it.
    EXPECT_EQ(mapper->RemoveTask(), S_OK);
    m_Manager->ReleaseRemovedTasks();
    EXPECT_TRUE(mapper->IsListening());
    // This drops the last reference. If the destructor left its link behind, the next poll would
    // walk into freed memory.
    mapper.Reset();
    m_Listener.Records.clear();
    m_Source.Push(0, PlatObjectKind::Button, 0x1C, 1);
    Poll();
    EXPECT_EQ(m_Listener.Records.size(), 1u);
}

// An input listener that removes the mapper while a record is forwarded: the mapper goes (and
// unlinks) in the middle of the walk, which carries on with the listeners still linked.
TEST_F(InputServiceTest, AListenerMayRemoveTheMapperWhileRecordsAreForwarded)
{
    ZefPtr<RecordingMapper> mapper(static_cast<RecordingMapper*>(RecordingMapper::sClass.CreateInstance()));
    ASSERT_NE(m_Manager->AddTask(mapper.Get()), kNoTask);
    struct Remover
    {
        // This points at the test's own ZefPtr, so resetting it in the callback also empties the
        // test's variable, which is checked at the end.
        ZefPtr<RecordingMapper>* Mapper;
        TaskManager* Manager;
        int Calls = 0;
        TaskListenerLink Link;
        static ZefResult Call(void* self, TaskMessage*)
        {
            auto* r = static_cast<Remover*>(self);
            // Only the first call removes the mapper. The second record arrives when the pointer
            // is already empty and must only be counted.
            if (r->Calls++ == 0 && *r->Mapper) {
                EXPECT_EQ((*r->Mapper)->RemoveTask(), S_OK);
                // The manager's reference has to go first; otherwise the Reset below would not be
                // the last one, and the mapper would outlive the walk this test is about.
                r->Manager->ReleaseRemovedTasks();
                r->Mapper->Reset(); // the last reference: the mapper is destroyed now
            }
            return S_OK;
        }
    };
    Remover remover{&mapper, m_Manager.Get(), 0, {}};
    EXPECT_EQ(m_Service->AddListener(&remover, &remover.Link, 0, &Remover::Call, 0), S_OK); // called before the mapper
    m_Listener.Records.clear();
    m_Source.Push(0, PlatObjectKind::Button, 0x1C, 1);
    m_Source.Push(0, PlatObjectKind::Button, 0x1C, 0);
    Poll();
    EXPECT_FALSE(mapper);
    // Two calls, one for each key event: the removal during the first record does not stop the
    // second from being forwarded.
    EXPECT_EQ(remover.Calls, 2);
    EXPECT_EQ(m_Listener.Records.size(), 2u); // the listener after the mapper heard both
}

TEST_F(InputServiceTest, AFailedPollRebuildsTheDevices)
{
    // Held, so the new manager cannot take the old one's address once it is freed.
    ZefPtr<XInputDeviceManager> before(m_Service->GetDeviceManager());
    m_Source.m_Lost = true;
    // Updates poll only once the settling time since the devices were built has passed. The extra
    // 5 ms keep the test off the exact limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(InputService::kSettleMs + 5));
    Pass(20);
    ASSERT_NE(m_Service->GetDeviceManager(), nullptr);
    EXPECT_NE(m_Service->GetDeviceManager(), before.Get());
    // The source works again before the next pass, so the new devices can deliver. No sleep is
    // needed here: the record is expected on the very next pass after the rebuild.
    m_Source.m_Lost = false;
    m_Source.Push(0, PlatObjectKind::Button, 0x02, 1);
    Pass(40);
    ASSERT_EQ(m_Listener.Records.size(), 1u); // the new devices have the callbacks again
    EXPECT_EQ(m_Listener.Records[0].Key.m_KeyCode, 0x02);
}

TEST_F(InputServiceTest, UpdatesPollOnceTheDevicesHaveSettled)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(InputService::kSettleMs + 5));
    // This test goes through Pass and not Poll, so it is the service's own update that has to
    // fetch the events. One wait serves both passes.
    m_Source.Push(0, PlatObjectKind::Button, 0x10, 1);
    Pass(20);
    ASSERT_EQ(m_Listener.Records.size(), 1u);
    m_Source.Push(0, PlatObjectKind::Button, 0x10, 0);
    Pass(40);
    EXPECT_EQ(m_Listener.Records.size(), 2u);
}

TEST_F(InputServiceTest, CleanUpReleasesTheDevices)
{
    EXPECT_EQ(InputService::Get(), m_Service.Get());
    EXPECT_EQ(m_Service->RemoveTask(), S_OK);
    m_Manager->ReleaseRemovedTasks();
    // The test still holds the service, so it can be asked after it left the manager. That the
    // device manager is gone already shows that clean-up releases it, not the destructor.
    EXPECT_EQ(m_Service->GetDeviceManager(), nullptr);
}

} // namespace

ZEF_IMPLEMENT_CLASS(RecordingMapper, InputMapper)
