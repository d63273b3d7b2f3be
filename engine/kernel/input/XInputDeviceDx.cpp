/*
 * Binds one input device to a numbered device in the platform source and turns its buffered events
 * into state changes and callbacks. Create must succeed first: it seeds the state and keeps the
 * source pointer, and without that pointer polling and name queries fail. Poll reads events in
 * batches, has the derived class's ApplyEvent update the state and fill a record, then hands each
 * accepted record to Dispatch. The state is therefore already current when a callback runs.
 */
#include "engine/kernel/input/XInputDeviceDx.h"

#include "engine/platform/input/PlatInputEvent.h"
#include "engine/platform/input/PlatInputSource.h"
#include "engine/runtime/base/ZefReportError.h"

#include <cstdio>
#include <string>

namespace {
// A device that keeps filling its buffer while we read would hold the poll forever.
constexpr int kMaxReadRounds = 64;

// The %x format reads an unsigned value from the variable arguments, so the result code is cast
// first.
uint32_t ZefResultBits(ZefResult r)
{
    return uint32_t(r);
}
} // namespace

ZefResult XInputDeviceDx::Create(PlatInputSource* source, uint32_t deviceNumber)
{
    m_pSource = source;
    m_DeviceNumber = deviceNumber;
    PlatDeviceInfo info;
    // The type check keeps a device class from binding to a number that holds another kind, such
    // as a keyboard object to a mouse.
    if (!source || !source->GetDeviceInfo(deviceNumber, info) || uint32_t(info.type) != GetDeviceType()) {
        ZefReportErrorF("Error creating %s device : 0x%.8x\n", GetKindName(), ZefResultBits(E_FAIL));
        // Clearing the pointer makes later polls and queries on a failed device return early.
        m_pSource = nullptr;
        return E_FAIL;
    }
    // The source gives one range per device, so all the axes share it.
    for (uint32_t i = 0; i < kInputJoystickAxisCount; ++i) {
        m_State.AxisMin[i] = info.axisMin;
        m_State.AxisMax[i] = info.axisMax;
    }
    // This hook runs after the axis ranges are set but before the snapshot, so buttons, axes or
    // hats it writes are overwritten below.
    TakeInitialState();
    PlatDeviceState state;
    if (!source->GetDeviceState(deviceNumber, state)) {
        ZefReportErrorF("Error getting initial device state : 0x%.8x\n", ZefResultBits(E_FAIL));
        m_pSource = nullptr;
        return E_FAIL;
    }
    // Any nonzero button value is stored as 1, the same form ApplyButton keeps.
    for (uint32_t i = 0; i < kInputKeyCount; ++i)
        m_State.Buttons[i] = state.buttons[i] ? 1 : 0;
    for (uint32_t i = 0; i < 3; ++i)
        m_State.MouseAxes[i] = state.mouseAxes[i];
    for (uint32_t i = 0; i < kInputJoystickAxisCount; ++i)
        m_State.Axes[i] = state.axes[i];
    for (uint32_t i = 0; i < kInputJoystickPovCount; ++i)
        m_State.Povs[i] = state.povs[i];
    return S_OK;
}

void XInputDeviceDx::TakeInitialState() {}

bool XInputDeviceDx::IsAttached()
{
    return m_pSource && m_pSource->IsAttached(m_DeviceNumber);
}

// Drains the source in rounds. An early return keeps what earlier rounds did: their events have
// already changed the state and reached the callbacks.
ZefResult XInputDeviceDx::Poll()
{
    if (!m_pSource)
        return E_FAIL;
    // Room for one read, left unset: the source fills what it reports and only that is read, and
    // most polls find nothing at all.
    union ReadRoom {
        // The empty constructor leaves the array uninitialised, even if the event type has default
        // member values.
        ReadRoom() {}
        PlatInputEvent Events[kInputEventBufferSize];
    } room;
    PlatInputEvent* const events = room.Events;
    for (int round = 0; round < kMaxReadRounds; ++round) {
        size_t count = 0;
        const PlatReadStatus status = m_pSource->ReadEvents(m_DeviceNumber, events, kInputEventBufferSize, count);
        if (status == PlatReadStatus::NoDevice)
            return E_FAIL; // the device layer lost it: the service rebuilds the devices
        // S_FALSE is a success code, so the manager's Update does not report an unplugged device
        // as a failure.
        if (status == PlatReadStatus::NotAttached)
            return S_FALSE; // unplugged: the next attached-list refresh drops it
        // The second bound keeps the loop inside the array if the source reports a count larger
        // than the room it was given.
        for (size_t i = 0; i < count && i < kInputEventBufferSize; ++i) {
            XInputEvent event;
            event.DeviceType = GetDeviceType();
            event.DeviceNumber = m_DeviceNumber;
            if (ApplyEvent(events[i], event))
                Dispatch(event);
        }
        // A batch that is not full means the buffer is drained; a full one may have more behind
        // it, so another round follows.
        if (count < kInputEventBufferSize)
            break;
    }
    return S_OK;
}

// Precondition: the caller has checked objectCode against its own button count, because it indexes
// the state unchecked here. A data value of 5 is stored and reported as 1.
void XInputDeviceDx::ApplyButton(const PlatInputEvent& in, XInputEvent& out)
{
    const uint8_t pressed = in.data != 0 ? 1 : 0;
    m_State.Buttons[in.objectCode] = pressed;
    out.ObjectKind = kInputObjectButton;
    out.ObjectCode = in.objectCode;
    out.Data = pressed;
}

// Object callbacks run before the event callbacks. An object callback removed by another during
// the walk is still called for this event, as the copy holds it.
void XInputDeviceDx::Dispatch(const XInputEvent& event)
{
    // Callbacks may register or unregister while they run: walk copies.
    if (!m_ObjectCallbacks.empty()) {
        const std::vector<ObjectCallback> objects = m_ObjectCallbacks;
        for (const ObjectCallback& entry : objects) {
            if (entry.ObjectKind != event.ObjectKind || entry.ObjectIndex != event.ObjectCode)
                continue;
            // The entry is a copy, so the latest event has to be written to the live list. The
            // search is repeated for each match because an earlier callback may have changed that
            // list.
            for (ObjectCallback& live : m_ObjectCallbacks)
                if (live.Callback == entry.Callback && live.User == entry.User && live.ObjectKind == entry.ObjectKind &&
                    live.ObjectIndex == entry.ObjectIndex)
                    live.Current = event;
            entry.Callback(event, entry.User);
        }
    }
    // This copy is taken after the object callbacks ran, so event callbacks they added or removed
    // already count for this event.
    const std::vector<EventCallback> callbacks = m_EventCallbacks;
    for (const EventCallback& entry : callbacks)
        entry.Callback(event, entry.User);
}

// Duplicates are accepted: the same callback registered twice for one object is called twice and
// needs two unregister calls.
ZefResult XInputDeviceDx::RegisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object)
{
    if (!callback)
        return E_POINTER;
    const uint32_t own = GetDeviceType();
    if (object.DeviceType != own && object.DeviceType != kInputDeviceAny) {
        ZefReportErrorF("Failed to register %s callback - wrong device specified.\n", GetKindName());
        return E_FAIL;
    }
    ObjectCallback entry{callback, user, own, object.ObjectKind, object.ObjectCode, object};
    // A record registered for any device is stored under this device's own type.
    entry.Current.DeviceType = own;
    m_ObjectCallbacks.push_back(entry);
    return S_OK;
}

ZefResult XInputDeviceDx::UnregisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object)
{
    for (auto it = m_ObjectCallbacks.begin(); it != m_ObjectCallbacks.end(); ++it) {
        if (it->Callback == callback && it->User == user && it->ObjectKind == object.ObjectKind &&
            it->ObjectIndex == object.ObjectCode) {
            // Erasing invalidates the iterator, so the method returns at once and removes one
            // entry per call.
            m_ObjectCallbacks.erase(it);
            return S_OK;
        }
    }
    ZefReportError("Failed to unregister callback - callback not found.\n");
    return E_FAIL;
}

ZefResult XInputDeviceDx::AddEventCallback(XInputEventCallback callback, void* user)
{
    if (!callback)
        return E_POINTER;
    for (const EventCallback& entry : m_EventCallbacks)
        if (entry.Callback == callback && entry.User == user)
            return S_FALSE; // already told of every event
    m_EventCallbacks.push_back({callback, user});
    return S_OK;
}

ZefResult XInputDeviceDx::RemoveEventCallback(XInputEventCallback callback, void* user)
{
    for (auto it = m_EventCallbacks.begin(); it != m_EventCallbacks.end(); ++it) {
        if (it->Callback == callback && it->User == user) {
            m_EventCallbacks.erase(it);
            return S_OK;
        }
    }
    ZefReportError("Failed to unregister callback - callback not found.\n");
    return E_FAIL;
}

ZefResult XInputDeviceDx::GetObjectName(uint32_t kind, uint32_t index, XString& name)
{
    static const char* const kFallback[] = {"Button ", "Axis ", "Diff ", "POV "};
    // The kind also indexes the fallback table, so this bound must stay in step with its four
    // entries.
    if (kind > kInputObjectPov || !m_pSource)
        return E_FAIL;
    std::string text;
    if (!m_pSource->GetObjectName(m_DeviceNumber, PlatObjectKind(kind), index, text))
        return E_FAIL;
    // An object without a name gets one from its kind and index: kind 0 with index 3 becomes
    // "Button 3".
    if (text.empty())
        text = std::string(kFallback[kind]) + std::to_string(index);
    name = text.c_str();
    return S_OK;
}

ZefResult XInputDeviceDx::GetName(XString& name)
{
    PlatDeviceInfo info;
    if (!m_pSource || !m_pSource->GetDeviceInfo(m_DeviceNumber, info))
        return E_FAIL;
    name = info.name.c_str();
    return S_OK;
}

void XInputDeviceDx::SetDeviceValueAndPlayer(int32_t value, int32_t player)
{
    m_DeviceValue = value;
    m_Player = player;
}

ZEF_IMPLEMENT_CLASS(XInputDeviceDx, XInputDevice)
