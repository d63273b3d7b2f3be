/*
 * Sorts window messages by kind and hands them on as engine messages. Close, show, hide and focus
 * changes go straight to the application, whose answer becomes the result; pointer input is copied
 * into a record for the input service's task. Two flags gate focus changes, one switched by
 * callers and one held during delivery. The stored program focus is separate: message handling
 * neither sets nor reads it.
 */
#include "engine/kernel/app/ZefWndProc.h"

#include "engine/kernel/app/ZefAppBase.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/platform/window/PlatWindowMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstring>

namespace {
bool s_FocusMessages = true;
// True while the application handles a focus change, so another one raised from inside that
// handler returns 0 instead of nesting.
bool s_InFocusChange = false;
bool s_ProgramHasFocus = true;

void LogInformation(const char* text)
{
    (void)ZefGetLogStream(kZefLogEngineSet, kZefLogInformation)->Write(text, uint32_t(std::strlen(text)));
}

int32_t ToApplication(uint16_t id, void* window)
{
    ZefAppBase* app = ZefAppBase::Get();
    if (!app)
        return 0;
    // The record lives on the stack and ends with this call.
    PointerMessage record(id, reinterpret_cast<uintptr_t>(window));
    return app->HandleAppMessage(&record);
}
} // namespace

void ZefSetFocusMessagesEnabled(bool on)
{
    s_FocusMessages = on;
}

bool ZefGetFocusMessagesEnabled()
{
    return s_FocusMessages;
}

void ZefSetProgramHasFocus(bool hasFocus)
{
    s_ProgramHasFocus = hasFocus;
}

bool ZefProgramHasFocus()
{
    return s_ProgramHasFocus;
}

int32_t ZefWndProc(void* window, const PlatWindowMessage& message)
{
    // Without a task manager even a close returns 0 and is left to the window.
    if (!ZefGetTaskManager())
        return 0;
    switch (message.kind) {
    case PlatWindowMessageKind::Close:
        return ToApplication(kMsgWindowClose, window);
    case PlatWindowMessageKind::Show:
        LogInformation("ZefWndProc WM_SHOWWINDOW -> kMsgWindowShow\n");
        return ToApplication(kMsgWindowShow, window);
    case PlatWindowMessageKind::Hide:
        LogInformation("ZefWndProc WM_SHOWWINDOW -> kMsgWindowHide\n");
        return ToApplication(kMsgWindowHide, window);
    case PlatWindowMessageKind::GainFocus:
    case PlatWindowMessageKind::LoseFocus: {
        // Changes dropped here are not queued, so switching the messages back on replays nothing.
        if (!s_FocusMessages)
            return 0;
        if (s_InFocusChange)
            return 0;
        s_InFocusChange = true;
        const bool active = message.kind == PlatWindowMessageKind::GainFocus;
        LogInformation(active ? "ZefWndProc WM_NCACTIVATE active -> kMsgWindowGainFocus\n"
                              : "ZefWndProc WM_NCACTIVATE inactive -> kMsgWindowLoseFocus\n");
        const int32_t result = ToApplication(active ? kMsgWindowGainFocus : kMsgWindowLoseFocus, window);
        s_InFocusChange = false;
        return result;
    }
    case PlatWindowMessageKind::Pointer: {
        // The application takes the pointer back on a click in its window.
        if (message.pointerKind == PlatPointerKind::ButtonDown && message.button == 0)
            ToApplication(kMsgWindowLeftButtonDown, window);
        InputService* service = InputService::Get();
        // A left click has already reached the application by this point, even though the result
        // is 0.
        if (!service)
            return 0;
        InputMouseMessage record;
        record.m_Kind = int32_t(message.pointerKind);
        // A move stores 0, which is also the left button's number, so m_Kind must be checked
        // before m_Button.
        record.m_Button = message.pointerKind == PlatPointerKind::Move ? 0 : int32_t(message.button);
        record.m_RawX = message.x;
        record.m_RawY = message.y;
        record.m_KeyFlags = message.keyFlags;
        record.m_Wheel = message.pointerKind == PlatPointerKind::Wheel ? message.wheel : 0.0f;
        (void)ZefSendTaskMessage(&record, service->GetTaskId(), false); // the input service's own business
        // Taken whatever the application or the task answered.
        return 1;
    }
    }
    return 0;
}
