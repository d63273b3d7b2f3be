#pragma once
// XInputDeviceManager: the keyboard, the mouse and every attached game controller, polled
// together; the input service owns one. This class is the interface (its operations answer
// E_NOTIMPL); XInputDeviceManagerDx is the working manager.
#include "engine/kernel/input/XInputDevice.h"

class XInputDeviceManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XInputDeviceManager, ZefNoParent, "{df0b6ecb-c560-49a4-88c9-68e4c520f2a2}")
public:
    // Refreshes the attached list, then polls every attached device; the last failure or 0.
    virtual ZefResult Update();
    // Refreshes the attached list: 0 checks every device now, 1 only after a hot-plug change.
    virtual ZefResult Initialise(uint32_t flag);
    // The attached list (a slot is null for a device that is not attached) and its length.
    virtual XInputDevice* const* GetDevices(uint32_t* count);
    // Per-object callbacks on the device that the record's type and number name.
    virtual ZefResult RegisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object);
    virtual ZefResult UnregisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object);
    // Device type 0 keyboard, 1 mouse, 2 every controller, 3 every device.
    virtual ZefResult SetCallback(XInputEventCallback callback, void* user, uint32_t deviceType);
    virtual ZefResult RemoveCallback(XInputEventCallback callback, void* user, uint32_t deviceType);
    // Per-device queries by type and index: 0 the keyboard, 1 the mouse, 2 controller n, 3 device n.
    virtual const XInputDeviceState* GetDeviceState(uint32_t deviceType, uint32_t index);
    virtual ZefResult GetObjectName(uint32_t deviceType, uint32_t index, uint32_t kind, uint32_t object, XString& name);
    virtual ZefResult GetInstanceName(uint32_t deviceType, uint32_t index, XString& name);
    // The device with the given number (not counted), or null.
    virtual XInputDevice* GetDevice(uint32_t deviceNumber);
    // (Number of consecutive players from player 0 that have a device) - 1.
    virtual int32_t GetHighestPlayer();
};
