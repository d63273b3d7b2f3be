// The window procedure: pointer records reach the input service's own handler with the kind,
// button, client coordinates, key flags and wheel notches the window reported (one notch is 1.0
// here, where the mouse device's wheel gives 1.2), and nothing is taken without a service; the
// window's own messages reach the application with the window as payload and their log lines.
#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/app/ZefWndProc.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/platform/window/PlatWindowMessage.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// An input service that keeps the pointer records its handler is given.
class PointerRecordingService : public InputService
{
    ZEF_DECLARE_CLASS(PointerRecordingService, InputService, "{b7f0c2a4-5e19-4d83-9c6a-000000000a61}")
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
    EXPECT_EQ(manager->Shutdown(), S_OK);
}

// An application that notes the window messages it is given and the window they name.
class MessageApp : public ZefAppBase
{
public:
    int32_t HandleAppMessage(TaskMessage* message) override
    {
        m_Ids.push_back(message->GetId());
        m_Windows.push_back(static_cast<PointerMessage*>(message)->GetValue());
        return 1;
    }
    std::vector<uint16_t> m_Ids;
    std::vector<uintptr_t> m_Windows;
};

TEST(WndProcWindow, MessagesReachTheApplicationWithTheirLogLines)
{
    ZefPtr<TaskManager> manager(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    ASSERT_EQ(manager->Init(), S_OK);
    MessageApp app;
    int window = 0;
    struct Case
    {
        PlatWindowMessageKind Kind;
        uint16_t Id;
        const char* Line; // null: none
    };
    const Case cases[] = {
        {PlatWindowMessageKind::Close, kMsgWindowClose, nullptr},
        {PlatWindowMessageKind::Show, kMsgWindowShow, "ZefWndProc WM_SHOWWINDOW -> kMsgWindowShow"},
        {PlatWindowMessageKind::Hide, kMsgWindowHide, "ZefWndProc WM_SHOWWINDOW -> kMsgWindowHide"},
        {PlatWindowMessageKind::GainFocus, kMsgWindowGainFocus,
         "ZefWndProc WM_NCACTIVATE active -> kMsgWindowGainFocus"},
        {PlatWindowMessageKind::LoseFocus, kMsgWindowLoseFocus,
         "ZefWndProc WM_NCACTIVATE inactive -> kMsgWindowLoseFocus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Id);
        app.m_Ids.clear();
        app.m_Windows.clear();
        PlatWindowMessage message;
        message.kind = c.Kind;
        ::testing::internal::CaptureStderr();
        const int32_t result = ZefWndProc(&window, message);
        const std::string logged = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, 1);
        EXPECT_EQ(app.m_Ids, std::vector<uint16_t>{c.Id});
        EXPECT_EQ(app.m_Windows, std::vector<uintptr_t>{reinterpret_cast<uintptr_t>(&window)});
        if (c.Line) {
            EXPECT_NE(logged.find(c.Line), std::string::npos) << logged;
        }
    }
    EXPECT_EQ(manager->Shutdown(), S_OK);
}

// A click of the left button in the window also tells the application (it takes the pointer
// back); other buttons and moves do not.
TEST(WndProcWindow, ALeftClickReachesTheApplication)
{
    ZefPtr<TaskManager> manager(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    ASSERT_EQ(manager->Init(), S_OK);
    MessageApp app;
    int window = 0;
    struct Case
    {
        PlatPointerKind Kind;
        uint32_t Button;
        bool Told;
    };
    const Case cases[] = {
        {PlatPointerKind::ButtonDown, 0, true},   {PlatPointerKind::ButtonUp, 0, false},
        {PlatPointerKind::ButtonDown, 2, false},  {PlatPointerKind::Move, 0, false},
        {PlatPointerKind::DoubleClick, 0, false},
    };
    for (const Case& c : cases) {
        app.m_Ids.clear();
        PlatWindowMessage message;
        message.kind = PlatWindowMessageKind::Pointer;
        message.pointerKind = c.Kind;
        message.button = c.Button;
        ZefWndProc(&window, message);
        EXPECT_EQ(app.m_Ids, c.Told ? std::vector<uint16_t>{kMsgWindowLeftButtonDown} : std::vector<uint16_t>{})
            << int(c.Kind) << " " << c.Button;
    }
    EXPECT_EQ(manager->Shutdown(), S_OK);
}

} // namespace

ZEF_IMPLEMENT_CLASS(PointerRecordingService, InputService)
