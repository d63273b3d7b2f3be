// The window procedure's pointer records: they reach the input service's own handler with the
// kind, button, client coordinates, key flags and wheel notches the window reported (one notch
// is 1.0 here, where the mouse device's wheel gives 1.2), and nothing is taken without a service.
#include "engine/kernel/InputMessage.h"
#include "engine/kernel/InputService.h"
#include "engine/kernel/TaskManager.h"
#include "engine/kernel/app/ZefWndProc.h"
#include "engine/platform/PlatWindowMessage.h"
#include "engine/runtime/ZefPtr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An input service that keeps the pointer records its handler is given.
class PointerRecordingService : public InputService
{
    ZEF_DECLARE_SERVICE(PointerRecordingService)
public:
    ZefResult HandleMessage(TaskMessage* message) override
    {
        if (message && message->GetId() == kMsgInputMouse)
            m_Records.push_back(*static_cast<InputMouseMessage*>(message));
        return InputService::HandleMessage(message);
    }
    std::vector<InputMouseMessage> m_Records;
};

TEST(WndProcPointer, RecordsReachTheInputServiceAsTheWindowReportedThem)
{
    ZefPtr<TaskManager> manager(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    ASSERT_EQ(manager->Init(), S_OK);

    PlatWindowMessage message;
    message.kind = PlatWindowMessageKind::Pointer;
    EXPECT_EQ(InputService::Get(), nullptr);
    EXPECT_EQ(ZefWndProc(nullptr, message), 0); // no input service: not taken

    ZefPtr<PointerRecordingService> service(
        static_cast<PointerRecordingService*>(PointerRecordingService::sClass.CreateInstance()));
    ASSERT_NE(manager->AddTask(service.Get()), kNoTask);
    ASSERT_EQ(InputService::Get(), service.Get());

    struct Case
    {
        const char* Name;
        PlatPointerKind Kind;
        uint32_t Button;
        int16_t X, Y;
        uint8_t Flags;
        float Wheel;
        int32_t RecordButton;
    };
    const Case cases[] = {
        {"move", PlatPointerKind::Move, 2, 400, 300, kPlatPointerFlagLeft, 0.0f, 0},
        {"left down", PlatPointerKind::ButtonDown, 0, 10, 20, kPlatPointerFlagLeft, 0.0f, 0},
        {"middle up", PlatPointerKind::ButtonUp, 1, -5, 600, kPlatPointerFlagShift, 0.0f, 1},
        {"right double click", PlatPointerKind::DoubleClick, 2, 799, 0, kPlatPointerFlagRight, 0.0f, 2},
        {"side button", PlatPointerKind::ButtonDown, 4, 1, 1, kPlatPointerFlagX2, 0.0f, 4},
        {"one wheel notch", PlatPointerKind::Wheel, 0, 100, 100, 0, 1.0f, 0},
        {"two notches back", PlatPointerKind::Wheel, 0, 100, 100, kPlatPointerFlagControl, -2.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        service->m_Records.clear();
        message.pointerKind = c.Kind;
        message.button = c.Button;
        message.x = c.X;
        message.y = c.Y;
        message.keyFlags = c.Flags;
        message.wheel = c.Wheel;
        EXPECT_EQ(ZefWndProc(nullptr, message), 1);
        ASSERT_EQ(service->m_Records.size(), 1u);
        const InputMouseMessage& r = service->m_Records[0];
        EXPECT_EQ(r.m_Kind, int32_t(c.Kind));
        EXPECT_EQ(r.m_Button, c.RecordButton);
        EXPECT_EQ(r.m_RawX, c.X);
        EXPECT_EQ(r.m_RawY, c.Y);
        EXPECT_EQ(r.m_KeyFlags, c.Flags);
        EXPECT_EQ(r.m_X, 0.0f);
        EXPECT_EQ(r.m_Y, 0.0f);
        EXPECT_EQ(r.m_Wheel, c.Wheel);
    }
    // The records are the service's own: its accumulated position does not move.
    EXPECT_EQ(service->GetMouseX(), 0.0f);
    EXPECT_EQ(service->GetMouseY(), 0.0f);

    manager->RemoveAllTasks();
    manager->ReleaseRemovedTasks();
    manager->Shutdown();
}

} // namespace

ZEF_IMPLEMENT_SERVICE(PointerRecordingService, "PointerRecordingService", "{b7f0c2a4-5e19-4d83-9c6a-000000000a61}",
                      &InputService::sClass)
