/*
 * Captures one raw input for a control rebinding and writes it into the record held by
 * "Q.ControllerInput". Initialise links the item to the input service and reads the control's
 * group into m_Mode, which then decides what OnRawInput accepts. An accepted input goes through
 * Take, which starts the countdown and stores the binding; from then on OnRawInput only watches
 * for a captured stick's return. Update runs the countdown down and sends the closing messages, so
 * a capture ends only while Update keeps being called.
 */
#include "code/brantle/frontend/ZNFE_GetControllerInputEntity.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/InputDetailsContainer.h"
#include "code/brantle/data/player/InputEventMappingContainer.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessagePayload.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int32_t kCaptureEscape = 1;

// The text travels as a bare address in the message, so it has to outlive the send; the callers
// here pass string literals.
void CaptureSendText(const char* message, const char* text)
{
    MessageNameHandle handle(message);
    ZNBroadcastMessage<PointerMessage>(handle, reinterpret_cast<uintptr_t>(text));
}

// The control being rebound, for reading (null when "Q.ControllerInput" holds none).
const InputEventMappingContainer* CaptureControl()
{
    XContainer* record = nullptr;
    // The class is checked before the cast, so a record of another kind counts as no control.
    if (ZefFailed(ZNGetDataContainer("Q.ControllerInput", &record)) || record == nullptr ||
        !record->GetClass()->IsDerivedFrom(&InputEventMappingContainer::sClass))
        return nullptr;
    return static_cast<const InputEventMappingContainer*>(record);
}

} // namespace

bool ZNFE_GetControllerInputEntity::IsA(const char* className) const
{
    if (className != nullptr && std::strcmp(className, "ZNFE_GetControllerInputEntity") == 0)
        return true;
    return ZNFE_BaseItem::IsA(className);
}

// Both ends of each range count: key 6 is refused and key 7 is not. Code 1 is not in the lists,
// and OnRawInput tests for Escape before it asks here.
bool ZNFE_GetControllerInputEntity::IsReservedKey(int32_t keyCode)
{
    static const int32_t kSingles[] = {87, 160, 161, 174, 176, 178, 183, 197, 223, 229, 230};
    if ((keyCode >= 2 && keyCode <= 6) || (keyCode >= 59 && keyCode <= 68) || (keyCode >= 232 && keyCode <= 236))
        return true;
    for (int32_t key : kSingles)
        if (key == keyCode)
            return true;
    return false;
}

void ZNFE_GetControllerInputEntity::Initialise()
{
    m_Countdown = 0;
    if (InputService* input = InputService::Get())
        (void)input->AddListener(this, &m_Link, 0, &OnListenerRecord, 0); // a fresh link is never refused
    if (const InputEventMappingContainer* control = CaptureControl())
        m_Mode = control->m_Group;
}

void ZNFE_GetControllerInputEntity::Shutdown()
{
    m_Link.Unlink();
}

ZefResult ZNFE_GetControllerInputEntity::OnListenerRecord(void* listener, TaskMessage* message)
{
    if (listener != nullptr && message != nullptr)
        static_cast<ZNFE_GetControllerInputEntity*>(listener)->OnRawInput(message);
    return S_OK;
}

void ZNFE_GetControllerInputEntity::OnRawInput(const TaskMessage* message)
{
    if (message == nullptr || IsClosing())
        return;
    const uint16_t id = message->GetId();
    if (m_Countdown > 0) {
        // A captured stick holds the pop-up until it is back near the centre.
        if (id == kMsgInputJoystickAxis) {
            // Axis and device must both match, so another pad cannot release the stick; the
            // negated test also counts a NaN as released.
            const auto* axis = ZefMessageAs<InputJoystickAxisMessage>(message);
            if (axis != nullptr && int32_t(axis->m_Axis) == m_HeldAxis && int32_t(axis->m_Device) == m_HeldDevice &&
                !(std::fabs(axis->m_Value) >= 0.5f))
                m_HeldAxis = -1;
        }
        return;
    }
    // Mode 1 shuts out buttons and sticks, mode 0 takes all four kinds of message, and other modes
    // take buttons and sticks but no key or mouse input.
    if (id == kMsgInputJoystickButton) {
        const auto* button = ZefMessageAs<InputJoystickButtonMessage>(message);
        if (button != nullptr && button->m_Pressed != 0 && m_Mode != 1)
            Take(kIM_JoystickButton, button->m_Button, 0);
    } else if (id == kMsgInputJoystickAxis) {
        const auto* axis = ZefMessageAs<InputJoystickAxisMessage>(message);
        if (axis != nullptr && m_Mode != 1 && std::fabs(axis->m_Value) > 0.5f) {
            // A push of -0.8 passes the 0.5 threshold and is stored with negativeAxis 1. The held
            // stick is noted as well, and Update then waits until the same axis reports less than
            // 0.5 either way.
            m_HeldAxis = int32_t(axis->m_Axis);
            m_HeldDevice = int32_t(axis->m_Device);
            Take(kIM_JoystickAxis, axis->m_Axis, axis->m_Value < 0.0f ? 1 : 0);
        }
    } else if (id == kMsgInputKey) {
        const auto* key = ZefMessageAs<InputKeyMessage>(message);
        if (key == nullptr || key->m_Pressed == 0)
            return;
        if (m_Mode == 1) {
            // Here Escape only ends the pop-up; the control's binding is left as it was.
            if (key->m_KeyCode == kCaptureEscape) {
                m_Cancelled = 1;
                m_Countdown = kCountdownFrames;
            }
        } else if (m_Mode == 0) {
            if (key->m_KeyCode == kCaptureEscape) {
                // Escape in this mode also overwrites the first binding with keyboard key 0, while
                // m_Cancelled keeps Update from sending "SetInput".
                m_Cancelled = 1;
                Take(kIM_Keyboard, 0, 0);
            } else if (key->m_KeyCode >= 0 && !IsReservedKey(key->m_KeyCode))
                Take(kIM_Keyboard, uint32_t(key->m_KeyCode), 0);
        }
    } else if (id == kMsgInputMouse && m_Mode == 0) {
        const auto* mouse = ZefMessageAs<InputMouseMessage>(message);
        if (mouse == nullptr)
            return;
        if (mouse->m_Kind == kInputMouseButtonDown && mouse->m_Button >= 0 && mouse->m_Button < kInputMouseNoButton)
            Take(kIM_MouseButton, uint32_t(mouse->m_Button), 0);
        else if (mouse->m_Kind == kInputMouseWheel) {
            // The wheel counts for the two zoom controls only, told apart by their text label, and
            // is stored as button 9 or 10.
            const InputEventMappingContainer* control = CaptureControl();
            const char* label = control != nullptr ? control->m_FEResourceID.c_str() : "";
            if (std::strcmp(label, "FETXT.Control.ZoomIn") == 0)
                Take(kIM_MouseButton, 9, 0);
            else if (std::strcmp(label, "FETXT.Control.ZoomOut") == 0)
                Take(kIM_MouseButton, 10, 0);
        }
    }
}

void ZNFE_GetControllerInputEntity::Take(uint32_t type, uint32_t key, uint32_t negativeAxis)
{
    // The countdown starts before anything can fail, so the pop-up closes even when the record
    // cannot be written.
    m_Countdown = kCountdownFrames;
    ZefPtr<XDataResource> value;
    if (ZNGetDataResource("Q.ControllerInput", &value) != S_OK || value == nullptr)
        return;
    DataResourceEdit guard;
    XContainer* record = value->BeginEdit(&guard);
    if (record == nullptr || !record->GetClass()->IsDerivedFrom(&InputEventMappingContainer::sClass)) {
        (void)guard.EndEdit();
        return;
    }
    auto* control = static_cast<InputEventMappingContainer*>(record);
    // Only slot 0 is filled or replaced; further bindings of the control stay as they are.
    if (control->m_InputMappings.GetCount() == 0 || control->m_InputMappings[0] == nullptr) {
        ZefPtr<InputDetailsContainer> binding(
            static_cast<InputDetailsContainer*>(InputDetailsContainer::sClass.CreateInstance()));
        if (control->m_InputMappings.GetCount() == 0)
            (void)control->m_InputMappings.Append(binding.Get()); // an empty list always takes one
        else
            (void)control->m_InputMappings.Set(0, binding.Get()); // within the list
    }
    InputDetailsContainer* binding = control->m_InputMappings[0];
    if (binding != nullptr) {
        binding->m_Type = InputMappingTypeEnum(type);
        binding->m_Key = key;
        binding->m_JoystickAxis = negativeAxis;
    }
    (void)guard.EndEdit();
}

void ZNFE_GetControllerInputEntity::Update(uint32_t time)
{
    ZNFE_BaseItem::Update(time);
    // With a stick held the count stays at 3. Otherwise three updates take it through 2 and 1 to
    // 0, and the messages go out on the third.
    if (m_Countdown <= 0 || m_HeldAxis >= 0)
        return;
    if (--m_Countdown > 0)
        return;
    if (m_Cancelled == 0)
        CaptureSendText("ZNMsg.ControllerSetup", "SetInput");
    CaptureSendText("ZNMsg.KillPopUpNamed", "ZNFEP.GetControllerInput");
}
