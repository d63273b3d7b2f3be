/*
 * Owns the input devices and routes polling, callbacks and queries to them by device number. The
 * device list holds one reference per device, while the attached list has the same slots, without
 * references, and is null where a device is unplugged. Update and GetDevices first refresh the
 * attached list when the source's hot-plug serial has moved. Registrations are stored as well as
 * passed on, so a controller created later receives them too. The source is read once, in the
 * constructor, and must be published before then.
 */
#include "engine/kernel/input/XInputDeviceManagerDx.h"

#include "engine/kernel/input/XJoystickDeviceDx.h"
#include "engine/kernel/input/XKeyboardDeviceDx.h"
#include "engine/kernel/input/XMouseDeviceDx.h"
#include "engine/kernel/input/ZefInputSource.h"
#include "engine/platform/input/PlatInputSource.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <array>

namespace {
// More device numbers than any real machine has; a source that claims more is not believed.
constexpr uint32_t kMaxDevices = 2 + 64;
} // namespace

XInputDeviceManagerDx::XInputDeviceManagerDx()
{
    m_pSource = ZefGetInputSource();
    // Slots 0 and 1 exist even when their devices cannot be created, so controller numbers never
    // shift.
    m_Devices.assign(2, nullptr);
    if (!m_pSource) {
        ZefReportErrorF("Error creating keyboard device : 0x%.8x\n", uint32_t(E_FAIL));
        ZefReportErrorF("Error creating mouse device : 0x%.8x\n", uint32_t(E_FAIL));
    } else {
        for (uint32_t number = 0; number < 2; ++number) {
            ZefClass& cls = number == 0 ? XKeyboardDeviceDx::sClass : XMouseDeviceDx::sClass;
            auto* device = static_cast<XInputDevice*>(cls.CreateInstance());
            if (!device)
                continue;
            // This reference is the manager's own; a failed Create gives it back below, and the
            // destructor does so for the devices kept.
            device->AddRef();
            if (ZefFailed(device->Create(m_pSource, number))) {
                device->Release();
                continue;
            }
            m_Devices[number] = device;
        }
        CreateMissingDevices();
        m_HotplugSerial = m_pSource->GetHotplugSerial();
    }
    // Keyboard and mouse count as attached until the first refresh asks them.
    m_Attached = m_Devices;
}

XInputDeviceManagerDx::~XInputDeviceManagerDx()
{
    // The attached list holds plain copies of the pointers, so it is emptied before the references
    // behind them are released.
    m_Attached.clear();
    for (XInputDevice* device : m_Devices)
        if (device)
            device->Release();
    m_Devices.clear();
}

// Fills empty controller slots and leaves existing devices alone. A controller whose creation
// failed is tried again at the next refresh, but a missing keyboard or mouse is not, as the loop
// starts at the first joystick number.
void XInputDeviceManagerDx::CreateMissingDevices()
{
    if (!m_pSource)
        return;
    uint32_t count = m_pSource->GetDeviceCount();
    if (count > kMaxDevices)
        count = kMaxDevices;
    // The list grows but never shrinks, so an unplugged controller keeps its slot, its number and
    // its callbacks. A count of 5 gives slots 0 to 4, three of them for controllers.
    if (m_Devices.size() < count)
        m_Devices.resize(count, nullptr);
    for (uint32_t number = kInputFirstJoystickNumber; number < count; ++number) {
        if (m_Devices[number] || !m_pSource->IsAttached(number))
            continue;
        auto* device = static_cast<XInputDevice*>(XJoystickDeviceDx::sClass.CreateInstance());
        if (!device)
            continue;
        device->AddRef();
        if (ZefFailed(device->Create(m_pSource, number))) {
            device->Release();
            continue;
        }
        for (const Registration& r : m_Registrations)
            if (Selects(r.DeviceType, device))
                (void)device->AddEventCallback(r.Callback, r.User); // a new device takes every callback
        m_Devices[number] = device;
    }
}

bool XInputDeviceManagerDx::Selects(uint32_t deviceType, XInputDevice* device)
{
    return device && (deviceType == kInputDeviceAny || device->GetDeviceType() == deviceType);
}

// Only flag 1 allows the refresh to be skipped; any other value rebuilds the attached list.
// Without a source there is nothing to refresh, and that counts as success.
ZefResult XInputDeviceManagerDx::Initialise(uint32_t flag)
{
    if (!m_pSource)
        return S_OK;
    const uint32_t serial = m_pSource->GetHotplugSerial();
    if (flag == 1 && serial == m_HotplugSerial && m_Attached.size() == m_Devices.size())
        return S_OK;
    // The serial was read before the scan, so a change that arrives during the scan still differs
    // from the stored value and causes another refresh next time.
    m_HotplugSerial = serial;
    CreateMissingDevices();
    m_Attached.assign(m_Devices.size(), nullptr);
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (m_Devices[i] && m_Devices[i]->IsAttached())
            m_Attached[i] = m_Devices[i];
    return S_OK;
}

// A failing device does not stop the others from being polled; the last failure in slot order is
// returned.
ZefResult XInputDeviceManagerDx::Update()
{
    (void)Initialise(1); // picks up devices plugged in since; the attached ones are polled anyway
    ZefResult last = S_OK;
    // A callback may not change the lists, but copy the pointers all the same. The lists never
    // hold more than kMaxDevices slots, so the copy stays on the stack.
    std::array<XInputDevice*, kMaxDevices> held;
    const size_t count = m_Attached.size();
    if (count > held.size())
        return E_FAIL; // cannot happen: CreateMissingDevices keeps to kMaxDevices
    std::copy(m_Attached.begin(), m_Attached.end(), held.begin());
    for (size_t i = 0; i < count; ++i) {
        XInputDevice* device = held[i];
        if (!device)
            continue;
        const ZefResult r = device->Poll();
        if (ZefFailed(r))
            last = r;
    }
    return last;
}

// The returned array belongs to the manager and may move at the next refresh, so callers should
// not keep it. Slots can be null, and the count includes them.
XInputDevice* const* XInputDeviceManagerDx::GetDevices(uint32_t* count)
{
    (void)Initialise(1); // as in Update
    if (count)
        *count = uint32_t(m_Attached.size());
    return m_Attached.data();
}

XInputDevice* XInputDeviceManagerDx::GetDevice(uint32_t deviceNumber)
{
    return deviceNumber < m_Devices.size() ? m_Devices[deviceNumber] : nullptr;
}

// The index is ignored for the keyboard and mouse, counts controllers from 0 for joysticks, and is
// the plain device number for any device.
XInputDevice* XInputDeviceManagerDx::DeviceFor(uint32_t deviceType, uint32_t index)
{
    switch (deviceType) {
    case kInputDeviceKeyboard:
        return GetDevice(kInputKeyboardDeviceNumber);
    case kInputDeviceMouse:
        return GetDevice(kInputMouseDeviceNumber);
    case kInputDeviceJoystick:
        // The index is checked before the addition because the sum could wrap: 0xFFFFFFFF + 2 is
        // 1, which would return the mouse.
        return index < kMaxDevices ? GetDevice(kInputFirstJoystickNumber + index) : nullptr;
    case kInputDeviceAny:
        return GetDevice(index);
    default:
        return nullptr;
    }
}

// A joystick record holds a device number, so the offset is removed here and added back in
// DeviceFor: 5 becomes 3, then 5 again. Number 1 wraps to 0xFFFFFFFF, which DeviceFor rejects.
XInputDevice* XInputDeviceManagerDx::DeviceForObject(const XInputEvent& object)
{
    return DeviceFor(object.DeviceType == kInputDeviceAny ? kInputDeviceAny : object.DeviceType,
                     object.DeviceType == kInputDeviceJoystick ? object.DeviceNumber - kInputFirstJoystickNumber
                                                               : object.DeviceNumber);
}

ZefResult XInputDeviceManagerDx::RegisterObjectCallback(XInputEventCallback callback, void* user,
                                                        const XInputEvent& object)
{
    XInputDevice* device = DeviceForObject(object);
    return device ? device->RegisterObjectCallback(callback, user, object) : E_FAIL;
}

ZefResult XInputDeviceManagerDx::UnregisterObjectCallback(XInputEventCallback callback, void* user,
                                                          const XInputEvent& object)
{
    XInputDevice* device = DeviceForObject(object);
    return device ? device->UnregisterObjectCallback(callback, user, object) : E_FAIL;
}

ZefResult XInputDeviceManagerDx::SetCallback(XInputEventCallback callback, void* user, uint32_t deviceType)
{
    if (deviceType > kInputDeviceAny) {
        ZefReportError("Failed to register callback - unrecognised device type.\n");
        return E_FAIL;
    }
    if (!callback)
        return E_POINTER;
    // Stored even when no current device matches; CreateMissingDevices goes through this list for
    // each new controller.
    m_Registrations.push_back({callback, user, deviceType});
    for (XInputDevice* device : m_Devices)
        if (Selects(deviceType, device))
            (void)device->AddEventCallback(callback, user);
    return S_OK;
}

ZefResult XInputDeviceManagerDx::RemoveCallback(XInputEventCallback callback, void* user, uint32_t deviceType)
{
    if (deviceType > kInputDeviceAny) {
        ZefReportError("Failed to unregister callback - unrecognised device type.\n");
        return E_FAIL;
    }
    bool found = false;
    for (auto it = m_Registrations.begin(); it != m_Registrations.end(); ++it) {
        // All three values must match the registration, so a callback set for any device is not
        // found under the keyboard type.
        if (it->Callback == callback && it->User == user && it->DeviceType == deviceType) {
            m_Registrations.erase(it);
            found = true;
            break;
        }
    }
    if (!found) {
        ZefReportError("Failed to unregister callback - callback not found.\n");
        return E_FAIL;
    }
    for (XInputDevice* device : m_Devices)
        if (Selects(deviceType, device))
            (void)device->RemoveEventCallback(callback, user); // a device without it is no failure here
    return S_OK;
}

// The pointer leads into the device's own state, which later polls change in place; it is null
// when the slot is empty.
const XInputDeviceState* XInputDeviceManagerDx::GetDeviceState(uint32_t deviceType, uint32_t index)
{
    XInputDevice* device = DeviceFor(deviceType, index);
    return device ? device->GetState() : nullptr;
}

ZefResult XInputDeviceManagerDx::GetObjectName(uint32_t deviceType, uint32_t index, uint32_t kind, uint32_t object,
                                               XString& name)
{
    XInputDevice* device = DeviceFor(deviceType, index);
    return device ? device->GetObjectName(kind, object, name) : E_FAIL;
}

ZefResult XInputDeviceManagerDx::GetInstanceName(uint32_t deviceType, uint32_t index, XString& name)
{
    XInputDevice* device = DeviceFor(deviceType, index);
    return device ? device->GetName(name) : E_FAIL;
}

// Sets one bit per player found on an attached device, then counts the unbroken run from player 0.
// Players 0, 1 and 3 give mask 11, a run of 2 and the result 1; without player 0 the result is -1.
int32_t XInputDeviceManagerDx::GetHighestPlayer()
{
    uint32_t mask = 0;
    for (XInputDevice* device : m_Attached) {
        if (!device)
            continue;
        const int32_t player = device->GetPlayer();
        // Masking keeps the shift below 32, beyond which it is undefined.
        if (player >= 0)
            mask |= 1u << (uint32_t(player) & 31u);
    }
    int32_t count = 0;
    // The count is tested first so that a full mask ends the loop before a shift by 32.
    while (count < 32 && (mask & (1u << count)))
        ++count;
    return count - 1;
}

ZEF_IMPLEMENT_CLASS(XInputDeviceManagerDx, XInputDeviceManager)
