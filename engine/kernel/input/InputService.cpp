#include "engine/kernel/input/InputService.h"

#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/XInputDeviceManagerDx.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/platform/input/PlatInputConvert.h"
#include "engine/runtime/system/ZefTimer.h"

#include <algorithm>

static InputService* s_pInputService = nullptr;

namespace {
// Device mouse buttons (0 left, 1 right, 2 middle) in record order (0 left, 1 middle, 2 right).
int32_t RecordButton(uint32_t deviceButton)
{
    switch (deviceButton) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return int32_t(deviceButton);
    }
}

float Clamp(float v)
{
    return std::max(std::min(v, 1.0f), -1.0f);
}

int16_t Raw(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// Records go into the task manager's ring when there is one, else onto the caller's stack;
// either way they live until the listeners return.
template <class T, class... Args> void Forward(InputService* service, Args&&... args)
{
    if (T* record = ZefNewMessage<T>(std::forward<Args>(args)...)) {
        (void)service->ForwardToListeners(record); // each listener's answer is its own business
        return;
    }
    T local(std::forward<Args>(args)...);
    (void)service->ForwardToListeners(&local);
}
} // namespace

InputService::InputService()
{
    s_pInputService = this;
}

InputService::~InputService()
{
    ReleaseDeviceManager();
    if (s_pInputService == this)
        s_pInputService = nullptr;
}

InputService* InputService::Get()
{
    return s_pInputService;
}

int32_t InputService::Update(uint32_t)
{
    // Poll on the first update, rest while the devices settle, then poll every update. Once
    // settled the clock has nothing more to say, so it is read only until then.
    if (!m_Settled) {
        const int64_t now = ZefGetTimeMs();
        if (m_FirstPollMs < 0) {
            m_FirstPollMs = now;
        } else {
            if (now - m_FirstPollMs < kSettleMs)
                return kTaskEveryFrame;
            m_Settled = true;
        }
    }
    if (m_pDeviceManager && ZefFailed(m_pDeviceManager->Update())) {
        ReleaseDeviceManager();
        (void)CreateDeviceManager(); // without devices the game runs on; the next update tries again
    }
    return kTaskEveryFrame;
}

ZefResult InputService::HandleMessage(TaskMessage* message)
{
    if (!message)
        return E_POINTER;
    switch (message->GetId()) {
    case kMsgInitialise: {
        const ZefResult r = Service::HandleMessage(message);
        (void)CreateDeviceManager(); // without devices the game runs on
        return r;
    }
    case kMsgCleanUp:
        ReleaseDeviceManager();
        return Service::HandleMessage(message);
    default:
        return Service::HandleMessage(message);
    }
}

ZefResult InputService::CreateDeviceManager()
{
    ReleaseDeviceManager();
    auto* manager = static_cast<XInputDeviceManager*>(XInputDeviceManagerDx::sClass.CreateInstance());
    if (!manager)
        return E_OUTOFMEMORY;
    m_pDeviceManager = manager;
    // Devices that arrive later are taken then: a manager that finds none now is still kept.
    const ZefResult r = manager->Initialise(0);
    (void)manager->SetCallback(&InputService::OnKeyboardEvent, this, kInputDeviceKeyboard);
    (void)manager->SetCallback(&InputService::OnJoystickEvent, this, kInputDeviceJoystick);
    (void)manager->SetCallback(&InputService::OnMouseEvent, this, kInputDeviceMouse);
    return ZefFailed(r) ? r : S_OK;
}

void InputService::ReleaseDeviceManager()
{
    m_pDeviceManager.Reset();
}

void InputService::OnKeyboardEvent(const XInputEvent& event, void* user)
{
    auto* service = static_cast<InputService*>(user);
    if (service && event.ObjectKind == kInputObjectCharacter) {
        Forward<InputCharacterMessage>(service, uint32_t(event.Data));
        return;
    }
    if (!service || event.ObjectKind != kInputObjectButton)
        return;
    Forward<InputKeyMessage>(service, int32_t(event.ObjectCode), event.Data == 1 ? 1 : 0);
}

void InputService::OnJoystickEvent(const XInputEvent& event, void* user)
{
    auto* service = static_cast<InputService*>(user);
    if (!service)
        return;
    switch (event.ObjectKind) {
    case kInputObjectButton:
        Forward<InputJoystickButtonMessage>(service, event.ObjectCode, uint8_t(event.DeviceNumber),
                                            uint8_t(event.Data == 1 ? 1 : 0));
        return;
    case kInputObjectJoystickAxis:
        Forward<InputJoystickAxisMessage>(service, event.ObjectCode, event.DeviceNumber,
                                          PlatApplyAxisDeadZone(event.Value));
        return;
    case kInputObjectPov:
        Forward<InputJoystickPovMessage>(service, event.ObjectCode, event.DeviceNumber, event.Value);
        return;
    default:
        return;
    }
}

void InputService::OnMouseEvent(const XInputEvent& event, void* user)
{
    auto* service = static_cast<InputService*>(user);
    if (!service)
        return;
    InputMouseMessage record;
    if (event.ObjectKind == kInputObjectButton) {
        record.m_Kind = event.Data == 1 ? kInputMouseButtonDown : kInputMouseButtonUp;
        record.m_Button = RecordButton(event.ObjectCode);
    } else if (event.ObjectKind == kInputObjectMouseAxis) {
        if (event.ObjectCode == 0) {
            service->m_MouseX = Clamp(service->m_MouseX + float(event.Data) * service->m_XScale);
            record.m_RawX = Raw(event.Data);
        } else if (event.ObjectCode == 1) {
            // Device y grows downwards; the record's y grows upwards.
            service->m_MouseY = Clamp(service->m_MouseY - float(event.Data) * service->m_YScale);
            record.m_RawY = Raw(event.Data);
        } else {
            record.m_Kind = kInputMouseWheel;
            record.m_Wheel = float(event.Data) * service->m_WheelScale;
        }
    } else {
        return;
    }
    record.m_X = service->m_MouseX;
    record.m_Y = service->m_MouseY;
    Forward<InputMouseMessage>(service, record);
}

ZEF_IMPLEMENT_CLASS(InputService, Service)
