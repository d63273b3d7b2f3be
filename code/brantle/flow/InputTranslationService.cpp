/*
 * Turns device records (keys, characters, pad, mouse) into the named messages of the control
 * groups. A record arrives through the input listener or as a message, is matched against the
 * mappings of the groups taking part, and each match leaves through SendMappedMessage, which
 * either dispatches it at once or records it for a coming logic step. Enabled flags and override
 * slots decide which groups take part. Groups that drop out get their held controls released, so
 * listeners are not left with a control stuck down. The groups must be built before device input
 * has any effect.
 */
#include "code/brantle/flow/InputTranslationService.h"

#include "code/brantle/data/access/AppData.h"
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/player/InputDetailsContainer.h"
#include "code/brantle/data/player/InputEventMappingContainer.h"
#include "code/brantle/data/player/InputMappingDetails.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNGameServices.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "code/brantle/devtools/DebugService.h"
#include "code/brantle/flow/AppDataService.h"
#include "code/brantle/flow/ControlGroupBuilders.h"
#include "code/brantle/flow/FlowHelpers.h"
#include "code/brantle/flow/ZNFlowHooks.h"
#include "code/brantle/net/ChatService.h"
#include "code/brantle/net/NetService.h"
#include "code/brantle/net/ReplayMessageStoreService.h"
#include "engine/kernel/input/InputMessage.h"
#include "engine/kernel/input/InputService.h"
#include "engine/kernel/input/XInputDeviceManager.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/log/ZefLog.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Null selects ZNBuildControlGroup when the groups are built.
ZNControlGroupBuilder s_GroupBuilder = nullptr;
// Kept outside the service so that the static setter and getter work with no instance alive.
bool s_PauseMenuShown = false;

MessageNameHandle s_SomeInput("Input.SomeInput", MessageNameHandle::kStatic);
MessageNameHandle s_SomeInputFrom("Input.SomeInputFrom", MessageNameHandle::kStatic);
MessageNameHandle s_KeyTyped("Input.KeyTyped", MessageNameHandle::kStatic);
MessageNameHandle s_MouseMoved("Input.MouseMoved", MessageNameHandle::kStatic);
MessageNameHandle s_MouseMovedCaptured("Input.MouseMoved.Captured", MessageNameHandle::kStatic);
MessageNameHandle s_WheelUp("Input.MouseWheelUp", MessageNameHandle::kStatic);
MessageNameHandle s_WheelDown("Input.MouseWheelDown", MessageNameHandle::kStatic);
MessageNameHandle s_WheelUpCaptured("Input.MouseWheelUp.Captured", MessageNameHandle::kStatic);
MessageNameHandle s_WheelDownCaptured("Input.MouseWheelDown.Captured", MessageNameHandle::kStatic);
MessageNameHandle s_ChatToggle("Chat.ToggleConsole", MessageNameHandle::kStatic);

// Without a task manager the game counts as running.
bool IsPaused()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr && tasks->IsPaused();
}

bool IsChatToggle(ControlMapping& mapping)
{
    // The test for -1 comes first: two names that both lack an id would otherwise compare as
    // equal.
    const int16_t id = mapping.Message.GetId(true);
    return id != -1 && id == s_ChatToggle.GetId(true);
}

// The control characters keys type: the system's text input gives printable characters only.
uint16_t ControlCharacter(int32_t key)
{
    switch (key) {
    case 14:
        return 8; // backspace
    case 15:
        return 9; // tab
    case 28:
    case 156: // keypad enter
        return 13;
    default:
        return 0;
    }
}

// The weapons' view of the control groups, answered by the live service.
class InputTranslationControlGroups : public ZNControlGroups
{
public:
    // A group the table does not hold (or no table yet) counts as disabled.
    bool IsControlGroupEnabled(const char* name) override
    {
        // The service is looked up on each call, since this global object exists before the
        // service is made and after it is gone.
        InputTranslationService* service = InputTranslationService::GetInstance();
        const ControlGroup* group = service != nullptr && name != nullptr ? service->FindGroup(name) : nullptr;
        return group != nullptr && group->IsEnabled();
    }
    void SetGirderOverride(const char* group) override
    {
        if (InputTranslationService* service = InputTranslationService::GetInstance())
            service->SetOverride(InputTranslationService::kSlotGirder, group);
    }
};

InputTranslationControlGroups gInputTranslationControlGroups;

// What this translation can record, so a peer's store takes the same from another machine: each
// mapping's message in every shape it may be sent in, and the fixed messages. Every player binds
// an action to a key, a mouse button, a pad button or a pad axis of his own, so another machine
// may send it in the shape of any of them.
void DeclareInputShapes(ControlGroupTable& table)
{
    using Store = ReplayMessageStoreService;
    const auto declare = [](MessageNameHandle& name, std::initializer_list<Store::Kind> kinds) {
        const int16_t id = name.GetId(true);
        // A name without an id is skipped; cast to 16 bits, -1 would declare message 65535.
        if (id != -1)
            for (Store::Kind kind : kinds)
                Store::DeclareInput(uint16_t(id), kind);
    };
    for (uint32_t g = 0; g < ControlGroupTable::kGroupCount; ++g)
        for (const auto& mapping : table.Group(g).Mappings) {
            switch (mapping->Kind) {
            case kCMK_Key:
            case kCMK_MouseButton:
            case kCMK_JoystickButton:
            case kCMK_JoystickAxis:
                // The three shapes match the senders below: a key sends plain, a pad button its
                // device as one float, a mouse button its position as two floats, and an analog
                // axis its value and device as two floats. A new shape in a handler needs its
                // entry here.
                declare(mapping->Message, {Store::kPlain, Store::kFloat, Store::kTwoFloat});
                break;
            case kCMK_MouseMove:
                declare(mapping->Message, {Store::kTwoInt});
                break;
            case kCMK_MouseWheel:
                declare(mapping->Message, {Store::kInt});
                break;
            default:
                break;
            }
        }
    declare(s_SomeInput, {Store::kPlain});
    declare(s_SomeInputFrom, {Store::kString});
    declare(s_KeyTyped, {Store::kInt});
    declare(s_MouseMoved, {Store::kTwoFloat});
    declare(s_MouseMovedCaptured, {Store::kTwoFloat});
    for (MessageNameHandle* wheel : {&s_WheelUp, &s_WheelDown, &s_WheelUpCaptured, &s_WheelDownCaptured})
        declare(*wheel, {Store::kPlain});
    declare(s_ChatToggle, {Store::kPlain});
}

} // namespace

InputTranslationService::InputTranslationService()
{
    // The slots must read -1 before EvaluateRange looks at them, or a stray value would be taken
    // for an override.
    for (int32_t& slot : m_Overrides)
        slot = -1;
    EvaluateRange();
    // The hook captures nothing and asks for the live instance when called, so it does nothing
    // when there is none.
    ZNGetFlowHooks().ReloadInputMappings = [] {
        if (InputTranslationService* service = GetInstance())
            service->ReloadMappings();
    };
    ZNSetControlGroups(&gInputTranslationControlGroups);
}

InputTranslationService::~InputTranslationService()
{
    ZNGetFlowHooks().ReloadInputMappings = nullptr;
    // Another object may have been installed since; only this file's own is taken out.
    if (ZNGetControlGroups() == &gInputTranslationControlGroups)
        ZNSetControlGroups(nullptr);
}

void InputTranslationService::SetGroupBuilder(ZNControlGroupBuilder builder)
{
    s_GroupBuilder = builder;
}

void InputTranslationService::SetPauseMenuShown(bool shown)
{
    s_PauseMenuShown = shown;
    // The replay store keeps its own copy of this state, so both are set together.
    ReplayMessageStoreService::SetInGameMenuShown(shown);
}

bool InputTranslationService::IsPauseMenuShown()
{
    return s_PauseMenuShown;
}

uint16_t InputTranslationService::KeyToCharacter(int32_t keyCode)
{
    return ControlCharacter(keyCode);
}

void InputTranslationService::UpdateDispatchMode()
{
    // A pause caused by a stalled network does not switch to immediate sending: input keeps being
    // recorded then. An open chat console or pause menu does switch, paused or not.
    m_DispatchAtOnce = (IsPaused() && !ZNIsNetworkStalled()) || ZNIsChatConsoleOpen() || s_PauseMenuShown;
}

// The one exit for translated input. The shape picks which fields of values are read; the rest are
// ignored.
void InputTranslationService::SendMappedMessage(MessageNameHandle& name, Shape shape, const Values& values)
{
    const uint32_t now = FlowNow();
    if (now == 0)
        return; // the logic clock has not started
    const int16_t signedId = name.GetId(true);
    if (signedId == -1)
        return;
    const uint16_t id = uint16_t(signedId);
    // In a network game, activity notices are dropped while the current team is played on another
    // machine.
    if (ZNIsNetworkGame() && !ZNIsCurrentTeamLocal() &&
        (id == uint16_t(s_SomeInput.GetId(true)) || id == uint16_t(s_SomeInputFrom.GetId(true))))
        return;
    const bool chatToggle = id == uint16_t(s_ChatToggle.GetId(true));
    // The chat toggle gets through at once during any pause, even a stalled network, where other
    // messages are still recorded.
    if (m_DispatchAtOnce || (chatToggle && IsPaused())) {
        TaskMessage* record = nullptr;
        switch (shape) {
        case kPlainShape:
            record = ZefNewMessage<TaskMessage>(id);
            break;
        case kIntShape:
            record = ZefNewMessage<IntMessage>(id, values.Int1);
            break;
        case kTwoIntShape:
            record = ZefNewMessage<TwoIntMessage>(id, values.Int1, values.Int2);
            break;
        case kFloatShape:
            record = ZefNewMessage<FloatMessage>(id, values.Float1);
            break;
        case kTwoFloatShape:
            record = ZefNewMessage<TwoFloatMessage>(id, values.Float1, values.Float2);
            break;
        case kTextShape:
            // The record carries the address of the text as a number, not its characters. A null
            // text is sent as an empty string.
            record = ZefNewMessage<PointerMessage>(id, reinterpret_cast<uintptr_t>(values.Text ? values.Text : ""));
            break;
        }
        if (record != nullptr) // a full ring: nothing is sent
            // without the registry nobody listens; the listeners' answers are their own
            (void)MessageRegistrationService::SendMessage(record);
        return;
    }
    // The next multiple of 20 strictly after now: 1005 gives 1020, and 1000 also gives 1020 rather
    // than 1000, so a message is never stamped with the current time or earlier.
    const uint32_t time = now - now % 20u + 20u;
    switch (shape) {
    case kPlainShape:
        ReplayMessageStoreService::RecordMessage(id, time);
        break;
    case kIntShape:
        ReplayMessageStoreService::RecordIntMessage(id, values.Int1, time);
        break;
    case kTwoIntShape:
        ReplayMessageStoreService::RecordTwoIntMessage(id, values.Int1, values.Int2, time);
        break;
    case kFloatShape:
        ReplayMessageStoreService::RecordFloatMessage(id, time, values.Float1);
        break;
    case kTwoFloatShape:
        ReplayMessageStoreService::RecordTwoFloatMessage(id, time, values.Float1, values.Float2);
        break;
    case kTextShape:
        ReplayMessageStoreService::RecordStringMessage(id, values.Text, time);
        break;
    }
}

void InputTranslationService::SendSomeInput()
{
    if (IsLocalGame())
        SendPlain(s_SomeInput);
}

void InputTranslationService::SendSomeInputFrom(const ControlGroup& group)
{
    // Outside a local game only groups marked as always reporting announce themselves.
    if (!group.IsAlwaysReport() && !IsLocalGame())
        return;
    Values values;
    values.Text = group.Name;
    SendMappedMessage(s_SomeInputFrom, kTextShape, values);
}

bool InputTranslationService::TakesPart(uint32_t index) const
{
    // Under an override the enabled flag is not asked: the scanned range has then shrunk to the
    // winning group, which takes part even when disabled.
    return m_Override || m_Table->Group(index).IsEnabled();
}

// Every mapping of the kind in every group that takes part, group by group in index order. The
// groups are those taking part when the input arrived: a message sent during the scan that frees an
// override (Escape closing the pause menu resumes the game) must not hand the same key to the groups
// it brings back, where Escape would pause again.
template <class Visit> void InputTranslationService::ScanMappings(int32_t kind, Visit&& visit)
{
    // The scan runs in two passes because visit sends messages, and these may change flags and
    // overrides before the loop ends. The range is copied for the same reason.
    std::bitset<ControlGroupTable::kGroupCount> takingPart;
    const uint32_t first = m_FirstGroup;
    const uint32_t last = std::min(m_LastGroup, ControlGroupTable::kGroupCount - 1);
    for (uint32_t g = first; g <= last; ++g)
        takingPart[g] = TakesPart(g);
    for (uint32_t g = first; g <= last; ++g) {
        if (!takingPart[g])
            continue;
        ControlGroup& group = m_Table->Group(g);
        for (size_t i = 0; i < group.Mappings.size(); ++i)
            if (group.Mappings[i]->Kind == kind)
                visit(group, *group.Mappings[i]);
    }
}

int32_t InputTranslationService::Update(uint32_t timeMs)
{
    uint32_t repeats = 0;
    // Catches up on repeats that fell due since the last update, one interval at a time. Beyond
    // the cap the backlog is dropped and the next repeat is set one interval from now, so a long
    // hitch does not pour out a flood of characters.
    while (m_HeldCharacter != 0 && timeMs >= m_NextRepeat) {
        if (++repeats > kMaxRepeatsPerUpdate) {
            m_NextRepeat = timeMs + kRepeatIntervalMs;
            break;
        }
        TypeCharacter(m_HeldCharacter);
        m_NextRepeat += kRepeatIntervalMs;
    }
    // Motion gathered from any number of mouse records since the last flush leaves as one set of
    // messages.
    if (m_MotionPending)
        FlushMouseMotion();
    NoticeLostControllers();
    return kUpdateMs;
}

// A controller unplugged while a direction was held sends no release: the menus are told it is
// gone ("FE.ControllerLost"), so their repeats stop.
void InputTranslationService::NoticeLostControllers()
{
    InputService* input = InputService::Get();
    XInputDeviceManager* devices = input != nullptr ? input->GetDeviceManager() : nullptr;
    if (devices == nullptr)
        return;
    uint32_t count = 0;
    XInputDevice* const* list = devices->GetDevices(&count);
    uint32_t attached = 0;
    // Devices can stay in the list after being unplugged, so attachment is tested as well as kind.
    for (uint32_t i = 0; list != nullptr && i < count; ++i)
        if (list[i] != nullptr && list[i]->GetDeviceType() == kInputDeviceJoystick && list[i]->IsAttached())
            ++attached;
    // Compares with the count of the previous update. Going from 2 to 1 reports one loss; the
    // stored 1 keeps the next update quiet.
    if (attached < m_AttachedControllers) {
        static MessageNameHandle s_ControllerLost("FE.ControllerLost", MessageNameHandle::kStatic);
        *ZefGetLog() << "InputTranslationService: a controller was unplugged\n";
        if (MessageRegistrationService::Get() != nullptr)
            ZNBroadcastMessage<TaskMessage>(s_ControllerLost);
    }
    m_AttachedControllers = attached;
}

// The listener pointer is the service passed to AddListener at initialisation. The answer is S_OK
// even when the record is ignored.
ZefResult InputTranslationService::OnListenerRecord(void* listener, TaskMessage* message)
{
    if (listener != nullptr && message != nullptr)
        static_cast<InputTranslationService*>(listener)->HandleDeviceRecord(message);
    return S_OK;
}

void InputTranslationService::HandleDeviceRecord(TaskMessage* message)
{
    // Refreshed before anything is sent, since the pause or chat state may have changed since the
    // last record.
    UpdateDispatchMode();
    if (!m_AllInput || !m_Table)
        return;
    // While this is set, group changes requested by message are queued instead of applied, so
    // flags and held states do not change under the running scan.
    m_HandlingRecord = true;
    switch (message->GetId()) {
    case kMsgInputKey:
        if (const auto* record = ZefMessageAs<InputKeyMessage>(message))
            HandleKeyMessage(*record);
        break;
    case kMsgInputCharacter:
        if (const auto* record = ZefMessageAs<InputCharacterMessage>(message))
            HandleCharacterMessage(*record);
        break;
    case kMsgInputJoystickButton:
        if (const auto* record = ZefMessageAs<InputJoystickButtonMessage>(message))
            HandleJoystickButtonMessage(*record);
        break;
    case kMsgInputJoystickAxis:
        if (const auto* record = ZefMessageAs<InputJoystickAxisMessage>(message))
            HandleJoystickAxisMessage(*record);
        break;
    case kMsgInputMouse:
        if (const auto* record = ZefMessageAs<InputMouseMessage>(message))
            HandleMouseMessage(*record);
        break;
    default:
        break;
    }
    m_HandlingRecord = false;
    std::vector<ControlGroupTable::Request> requests;
    // The requests are moved to a local list before being applied, so the loop does not walk the
    // table's own list while listeners react. They run in order of arrival: a disable followed by
    // an enable of one group leaves it enabled.
    requests.swap(m_Table->Requests());
    for (const ControlGroupTable::Request& request : requests)
        EnableGroup(request.Name, request.Enable != 0);
}

void InputTranslationService::HandleKeyMessage(const InputKeyMessage& record)
{
    const bool pressed = record.m_Pressed != 0;
    // The press ends here: it sends no activity notice and reaches no mapping. The release goes on
    // through the normal path below.
    if (pressed && record.m_KeyCode == kPrintScreenKey) {
        // With an interval the key starts and stops the debug service's timed screenshots.
        DebugService* debug = DebugService::GetInstance();
        if (debug != nullptr && GetAppData()->AutoScreenshotInterval > 0)
            debug->SetAutoScreenshot(!debug->IsAutoScreenshotOn());
        else
            (void)TakeScreenshot(nullptr, nullptr); // refused unless screenshots are allowed
        return;
    }
    if (pressed) {
        SendSomeInput();
        // A printable character follows as its own record; a control character is typed here.
        const uint16_t character = KeyToCharacter(record.m_KeyCode);
        if (character != 0)
            TypeCharacter(character);
        // For a printable key this stores 0, which ends the previous character's repeat until the
        // new character record arrives.
        m_HeldCharacter = character;
        m_NextRepeat = FlowNow() + kRepeatDelayMs;
    } else {
        // The release of any key stops the repeat, not just that of the repeating one.
        m_HeldCharacter = 0;
    }
    ScanMappings(kCMK_Key, [&](ControlGroup& group, ControlMapping& mapping) {
        if (mapping.Code != uint32_t(record.m_KeyCode))
            return;
        // Held follows the key even when nothing is sent, because ReleaseGroup needs it. Trigger 1
        // fires on the press and 0 on the release: with Trigger 0, pressing stores 1 and returns,
        // and letting go stores 0 and sends.
        mapping.Held = pressed ? 1 : 0;
        if (mapping.Trigger != mapping.Held)
            return;
        SendPlain(mapping.Message);
        // Opening or closing the chat console is not announced as input from its group.
        if (!IsChatToggle(mapping))
            SendSomeInputFrom(group);
    });
}

void InputTranslationService::TypeCharacter(uint32_t character)
{
    Values values;
    values.Int1 = int32_t(character);
    SendMappedMessage(s_KeyTyped, kIntShape, values);
}

void InputTranslationService::HandleCharacterMessage(const InputCharacterMessage& record)
{
    // 0x10FFFF is the last Unicode code point; zero would mean no held character.
    if (record.m_Character == 0 || record.m_Character > 0x10FFFF)
        return;
    TypeCharacter(record.m_Character);
    // Held until a key is released; the repeat starts from the character's arrival.
    m_HeldCharacter = record.m_Character;
    m_NextRepeat = FlowNow() + kRepeatDelayMs;
}

void InputTranslationService::HandleJoystickButtonMessage(const InputJoystickButtonMessage& record)
{
    const bool pressed = record.m_Pressed != 0;
    if (pressed)
        SendSomeInput();
    ScanMappings(kCMK_JoystickButton, [&](ControlGroup& group, ControlMapping& mapping) {
        // The same button number on another pad is ignored unless the mapping accepts that device.
        if (mapping.Code != record.m_Button || !mapping.MatchesDevice(record.m_Device))
            return;
        mapping.Held = pressed ? 1 : 0;
        if (mapping.Trigger != mapping.Held)
            return;
        Values values;
        // Listeners learn from this value which pad sent the press or release.
        values.Float1 = float(record.m_Device);
        SendMappedMessage(mapping.Message, kFloatShape, values);
        SendSomeInputFrom(group);
    });
}

void InputTranslationService::HandleJoystickAxisMessage(const InputJoystickAxisMessage& record)
{
    // A NaN or infinite value is treated as a centred stick, so it cannot reach the integer
    // conversion below.
    float v = std::isfinite(record.m_Value) ? record.m_Value : 0.0f;
    if (std::fabs(v) <= m_DeadZone)
        v = 0.0f;
    // Cuts the travel into thirds, rounding towards zero. 0.3 gives 0, 0.5 gives 1/3, 0.7 gives
    // 2/3 and 1.0 gives 1. Multiplying by 3.1 instead of 3 lets a stick that stops a little short,
    // at 0.97, still reach the full step.
    const float stepped = float(int32_t(v * 3.1f)) / 3.0f;
    // Indexed by the mapping's AxisType, so the order must follow the enum from
    // kAMT_BelowMinusDeadZone to kAMT_AboveHalf.
    const bool states[5] = {false, (v < -m_DeadZone), (v > m_DeadZone), (v < -m_HalfThreshold), (v > m_HalfThreshold)};
    const uint8_t device = uint8_t(record.m_Device);
    ScanMappings(kCMK_JoystickAxis, [&](ControlGroup& group, ControlMapping& mapping) {
        if (mapping.Code != record.m_Axis || !mapping.MatchesDevice(record.m_Device))
            return;
        if (mapping.AxisType == kAMT_Analog) {
            // Movement within one step sends nothing; a message goes out when the step changes,
            // including the return to 0.
            if (stepped == mapping.LastValue)
                return;
            Values values;
            // On an analog mapping Trigger means reversed direction, not press or release.
            values.Float1 = mapping.Trigger != 0 ? -stepped : stepped;
            values.Float2 = float(device);
            SendMappedMessage(mapping.Message, kTwoFloatShape, values);
            SendSomeInputFrom(group);
            SendSomeInput();
            // Stored without the reversal, as it is compared with the next unreversed step.
            mapping.LastValue = stepped;
        } else if (mapping.AxisType >= kAMT_BelowMinusDeadZone && mapping.AxisType <= kAMT_AboveHalf) {
            const uint8_t state = states[mapping.AxisType] ? 1 : 0;
            // Fires on a change of state only. For kAMT_AboveHalf with Trigger 1, crossing the
            // threshold outwards sends once, staying there sends nothing, and coming back merely
            // clears State. With Trigger 0 the message is sent on coming back.
            if (state == mapping.Trigger && state != mapping.State) {
                Values values;
                values.Float1 = float(device);
                SendMappedMessage(mapping.Message, kFloatShape, values);
                SendSomeInputFrom(group);
                // Letting the stick return is not counted as player activity.
                if (state != 0)
                    SendSomeInput();
            }
            mapping.State = state;
            // ReleaseGroup skips an axis whose LastValue is 0, so this must follow the stick even
            // when no message was sent.
            mapping.LastValue = v;
        } else {
            *ZefGetLog() << "Unrecognised mapping type in InputTranslationService::HandleJoystickAxisMessage()\n";
        }
    });
}

void InputTranslationService::HandleMouseMessage(const InputMouseMessage& record)
{
    switch (record.m_Kind) {
    case kInputMouseMove: {
        const float x = std::isfinite(record.m_X) ? record.m_X : 0.0f;
        const float y = std::isfinite(record.m_Y) ? record.m_Y : 0.0f;
        // Raw motion adds up until the next flush and is scaled by the sensitivity; the pointer
        // position below is not.
        m_MotionX += int32_t(float(record.m_RawX) * m_Sensitivity);
        m_MotionY += int32_t(float(record.m_RawY) * m_Sensitivity);
        // Positions from -1 to 1 become units from the screen centre: x = 0.5 gives 160, y = -1
        // gives -240.
        m_MouseX = x * 320.0f;
        m_MouseY = y * 240.0f;
        m_MotionPending = true;
        // During a pause the motion does not wait for the next Update.
        if (IsPaused())
            FlushMouseMotion();
        break;
    }
    case kInputMouseButtonDown:
    case kInputMouseButtonUp: {
        const bool pressed = record.m_Kind == kInputMouseButtonDown;
        if (pressed)
            SendSomeInput();
        ScanMappings(kCMK_MouseButton, [&](ControlGroup& group, ControlMapping& mapping) {
            if (mapping.Code != uint32_t(record.m_Button))
                return;
            mapping.Held = pressed ? 1 : 0;
            if (mapping.Trigger != mapping.Held)
                return;
            Values values;
            // A button message carries the latest known pointer position, which may be newer than
            // the last one flushed.
            values.Float1 = m_MouseX;
            values.Float2 = m_MouseY;
            SendMappedMessage(mapping.Message, kTwoFloatShape, values);
            SendSomeInputFrom(group);
        });
        break;
    }
    case kInputMouseWheel: {
        SendSomeInput();
        const float amount = std::isfinite(record.m_Wheel) ? record.m_Wheel : 0.0f;
        if (amount > 0.0f)
            SendPlain(m_MouseCaptured ? s_WheelUpCaptured : s_WheelUp);
        else
            SendPlain(m_MouseCaptured ? s_WheelDownCaptured : s_WheelDown);
        Values values;
        // Converting a float outside the range of int32_t is undefined, so the ends are clamped
        // first. 2147483520 is the largest float below 2 to the power 31.
        values.Int1 = amount >= 2147483520.0f ? INT32_MAX : amount <= -2147483648.0f ? INT32_MIN : int32_t(amount);
        ScanMappings(kCMK_MouseWheel, [&](ControlGroup&, ControlMapping& mapping) {
            SendMappedMessage(mapping.Message, kIntShape, values);
        });
        break;
    }
    default:
        break;
    }
}

void InputTranslationService::FlushMouseMotion()
{
    if (!m_MotionPending)
        return;
    Values position;
    position.Float1 = m_MouseX;
    position.Float2 = m_MouseY;
    SendMappedMessage(m_MouseCaptured ? s_MouseMovedCaptured : s_MouseMoved, kTwoFloatShape, position);
    if (m_Table) {
        ScanMappings(kCMK_MouseMove, [&](ControlGroup&, ControlMapping& mapping) {
            // Inversion touches only the relative motion for this mapping; the position message
            // above is the same for all.
            Values values;
            values.Int1 = mapping.InvertX != 0 ? -m_MotionX : m_MotionX;
            values.Int2 = mapping.InvertY != 0 ? -m_MotionY : m_MotionY;
            SendMappedMessage(mapping.Message, kTwoIntShape, values);
        });
    }
    // Cleared after the scan, which still reads the sums.
    m_MotionPending = false;
    m_MotionX = 0;
    m_MotionY = 0;
}

// Makes listeners see the end of each held control in the group. A mapping that fires on release
// (Trigger 0) sends its message now, as if the player had let go; one that fires on the press is
// just marked as up. quietChatToggle leaves out the activity notice for the chat key.
void InputTranslationService::ReleaseGroup(ControlGroup& group, bool quietChatToggle)
{
    for (size_t i = 0; i < group.Mappings.size(); ++i) {
        ControlMapping& mapping = *group.Mappings[i];
        switch (mapping.Kind) {
        case kCMK_Key:
        case kCMK_MouseButton:
        case kCMK_JoystickButton:
            // Nothing is sent for a control that is already up, so releasing a group twice reports
            // once.
            if (mapping.Held == 0)
                break;
            mapping.Held = 0;
            if (mapping.Trigger == 0) {
                SendPlain(mapping.Message);
                if (!(quietChatToggle && mapping.Kind == kCMK_Key && IsChatToggle(mapping)))
                    SendSomeInputFrom(group);
            }
            break;
        case kCMK_JoystickAxis:
            if (mapping.LastValue == 0.0f)
                break;
            if (mapping.AxisType == kAMT_Analog) {
                // Values left at zero tell the listeners that the axis is centred.
                Values values;
                SendMappedMessage(mapping.Message, kFloatShape, values);
                SendSomeInputFrom(group);
            } else if (mapping.AxisType <= kAMT_AboveHalf) {
                // State, not LastValue, says whether the threshold was crossed: a stick can be off
                // centre without having fired.
                if (mapping.State != 0) {
                    mapping.State = 0;
                    if (mapping.Trigger == 0) {
                        SendPlain(mapping.Message);
                        SendSomeInputFrom(group);
                    }
                }
            } else {
                *ZefGetLog() << "Unrecognised axis mapping found in InputTranslationService::EnableGroup\n";
            }
            mapping.LastValue = 0.0f;
            break;
        case kCMK_MouseMove:
        case kCMK_MouseWheel:
            break;
        default:
            *ZefGetLog() << "Unrecognised control type found in InputTranslationService::EnableGroup\n";
            break;
        }
    }
}

void InputTranslationService::ReleaseAllGroups()
{
    if (!m_Table)
        return;
    // Covers disabled groups too, since an override can have let one of them collect held
    // controls.
    for (uint32_t g = 0; g < ControlGroupTable::kGroupCount; ++g)
        ReleaseGroup(m_Table->Group(g), false);
}

ControlGroup* InputTranslationService::FindGroup(const char* name)
{
    return m_Table ? m_Table->Find(name) : nullptr;
}

void InputTranslationService::EnableGroup(const char* name, bool enable)
{
    if (!m_Table)
        return;
    // A null or empty name addresses every group in the table.
    if (name == nullptr || name[0] == '\0') {
        for (uint32_t g = 0; g < ControlGroupTable::kGroupCount; ++g)
            EnableGroup(ControlGroupTable::kGroupNames[g], enable);
        return;
    }
    // Callers can come from outside a device record, and the release messages below need the
    // current way of sending.
    UpdateDispatchMode();
    ControlGroup* group = m_Table->Find(name);
    if (group == nullptr) {
        *ZefGetLog() << "Failed to enable/disable group: " << name << "\nGroup not found!\n";
        return;
    }
    // Release messages belong to the change from enabled to disabled; disabling a disabled group
    // sends nothing.
    if (group->IsEnabled() && !enable)
        ReleaseGroup(*group, true);
    if (enable)
        group->Flags |= ControlGroup::kEnabled;
    else
        group->Flags &= uint8_t(~ControlGroup::kEnabled);
}

void InputTranslationService::EvaluateRange()
{
    int32_t winner = -1;
    // The highest filled slot wins. With group 3 in slot 0 and group 7 in slot 1, group 7 takes
    // the input; clearing slot 1 gives it back to group 3.
    for (int32_t slot = int32_t(kOverrideSlots) - 1; slot >= 0 && winner < 0; --slot)
        winner = m_Overrides[slot];
    // With no override left the full range returns and the enabled flags count again. Nothing is
    // released on this path.
    if (winner < 0) {
        m_FirstGroup = 0;
        m_LastGroup = ControlGroupTable::kGroupCount - 1;
        m_Override = false;
        return;
    }
    if (m_Table) {
        // Walks the range in force until now. The first override releases all other groups; a
        // change from group 7 to group 3 releases just group 7. The constructor gets here without
        // a table.
        for (uint32_t g = m_FirstGroup; g <= m_LastGroup; ++g)
            if (int32_t(g) != winner)
                ReleaseGroup(m_Table->Group(g), false);
    }
    m_FirstGroup = m_LastGroup = uint32_t(winner);
    m_Override = true;
}

// A null or empty name clears the slot. An unknown name is logged and leaves the slot as it was.
void InputTranslationService::SetOverride(uint32_t slot, const char* name)
{
    if (slot >= kOverrideSlots)
        return;
    int32_t index = -1;
    if (name != nullptr && name[0] != '\0') {
        ControlGroupTable names; // the names are fixed; a table without mappings answers for them
        index = m_Table ? m_Table->IndexOf(name) : names.IndexOf(name);
        if (index < 0) {
            *ZefGetLog() << "Control group not found in 'SetOverride' : " << name << "\r\n";
            return;
        }
    }
    m_Overrides[slot] = index;
    EvaluateRange();
}

void InputTranslationService::ClearAllOverrides()
{
    for (uint32_t slot = 0; slot < kOverrideSlots; ++slot)
        SetOverride(slot, nullptr);
}

void InputTranslationService::SetMousePosition(float x, float y)
{
    // Undoes the scaling of HandleMouseMessage, so x = 160 travels as 0.5 and is stored as 160
    // again. Like device input, it is ignored before the groups are built or when input is off.
    InputMouseMessage record;
    record.m_Kind = kInputMouseMove;
    record.m_X = x / 320.0f;
    record.m_Y = y / 240.0f;
    HandleDeviceRecord(&record);
}

void InputTranslationService::BuildGroups()
{
    // A loaded save game replaces the value: the builders read the one there is now.
    m_MappingData = nullptr;
    (void)ZNGetDataResource("InputMapping", &m_MappingData); // none: only the fixed mappings
    // The new table replaces the old one with its held states and queued requests, so a pointer
    // from FindGroup must not be kept across a reload.
    m_Table = std::make_unique<ControlGroupTable>();
    for (uint32_t g = 0; g < ControlGroupTable::kGroupCount; ++g) {
        const char* name = ControlGroupTable::kGroupNames[g];
        // These two groups stay without mappings but keep their place, as group numbers are
        // positions in the name list.
        if (std::strcmp(name, "ControllerRemoved") == 0 || std::strcmp(name, "XboxSignIn") == 0)
            continue;
        (s_GroupBuilder != nullptr ? s_GroupBuilder : &ZNBuildControlGroup)(this, &m_Table->Group(g), g);
    }
    PublishControlNames();
    // Has to follow the building loop, since it reads the finished mappings.
    DeclareInputShapes(*m_Table);
    // Reset first, so a reload without a usable setting does not keep the old factor.
    m_Sensitivity = 1.0f;
    XContainer* record = nullptr;
    if (ZefSucceeded(ZNGetDataContainer("InputMapping", &record)) && record != nullptr &&
        record->GetClass()->IsDerivedFrom(&InputMappingDetails::sClass)) {
        const InputDetailsContainer* binding =
            static_cast<InputMappingDetails*>(record)->FindBinding("FETXT.Control.Sensitivity", 0);
        // The setting is centred on 50: 25 gives 0.5, 50 gives 1.0 and 100 gives 2.0. A setting of
        // 0 counts as none and leaves 1.0, so it cannot freeze the mouse.
        if (binding != nullptr && binding->GetKey() != 0)
            m_Sensitivity = float(binding->GetKey()) / 50.0f;
    }
}

void InputTranslationService::ReloadMappings()
{
    BuildGroups();
    // Override slots hold positions in the fixed name list, so they stay valid for the new table.
    if (m_Override)
        EvaluateRange();
}

ZefResult InputTranslationService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    // Pause and resume have no branch below: receiving them is enough, because this call picks up
    // the new state.
    UpdateDispatchMode();
    const uint16_t id = message->GetId();
    if (id == kMsgInitialise) {
        // The base class goes first, and its failure ends the set-up before the listener or any
        // group exists.
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        InputService* input = InputService::Get();
        if (input != nullptr && ZefFailed(input->AddListener(this, &m_Link, 0, &OnListenerRecord, 0)))
            *ZefGetLog() << "InputTranslationService: the input service refused its listener\n";
        BuildGroups();
        // without the registry (a test) or the name there is nothing to hear
        (void)ZNRegisterInterest(this, "Input.EnableGroup", &m_EnableInterest);
        (void)ZNRegisterInterest(this, "Input.DisableGroup", &m_DisableInterest);
        (void)ZNRegisterInterest(this, "GameLogic.PauseGame", &m_PauseInterest);
        (void)ZNRegisterInterest(this, "GameLogic.ResumeGame", &m_ResumeInterest);
        // A run that plays recorded input back takes none from its own devices.
        if (!GetAppData()->ReplayInputFile.IsEmpty())
            m_AllInput = false;
        return S_OK;
    }
    if (id == kMsgCleanUp) {
        // Unlinked so that the input service stops calling this object; the message then goes on
        // to the base class.
        m_Link.Unlink();
        m_MappingData = nullptr;
    } else if ((id >= kMsgInputKey && id <= kMsgInputMouse) || id == kMsgInputCharacter) {
        // Device records sent as messages take the same path as those from the listener and do not
        // reach the base class.
        HandleDeviceRecord(message);
        return S_OK;
    } else if (ZNIsInterestMessage(message, m_EnableInterest) || ZNIsInterestMessage(message, m_DisableInterest)) {
        const bool enable = ZNIsInterestMessage(message, m_EnableInterest);
        // A group name only in a text record: a number (a script's or a peer's) is refused.
        const char* name = ZefMessageTextEmptyIfNull(message);
        if (name == nullptr)
            return Service::HandleMessage(message);
        // The name is copied because the request is applied after this message has been handled.
        if (m_HandlingRecord && m_Table) {
            ControlGroupTable::Request request;
            ZNCopyGroupName(request.Name, name);
            request.Enable = enable ? 1 : 0;
            m_Table->Requests().push_back(request);
        } else {
            // With no device record in progress the change takes effect before the message goes on
            // to the base class.
            EnableGroup(name, enable);
        }
    }
    return Service::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(InputTranslationService, Service)
