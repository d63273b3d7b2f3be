#pragma once
// XInputDevice: one input device (keyboard, mouse or game controller) as the input service sees
// it: buffered events read by Poll, the current state, and callbacks told of every change.
// This class is the interface; its own operations answer E_NOTIMPL. The working devices are
// XKeyboardDeviceDx, XMouseDeviceDx and XJoystickDeviceDx.
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/text/XString.h"

#include <cstdint>

class PlatInputSource;

// Device types of an event record; "any" selects every device when registering.
enum : uint32_t
{
    kInputDeviceKeyboard = 0,
    kInputDeviceMouse = 1,
    kInputDeviceJoystick = 2,
    kInputDeviceAny = 3,
};

// Object kinds of an event record.
enum : uint32_t
{
    kInputObjectButton = 0,
    kInputObjectJoystickAxis = 1,
    kInputObjectMouseAxis = 2,
    kInputObjectPov = 3,
    kInputObjectCharacter = 4, // keyboard: a typed character, its code point in Data
};

constexpr uint32_t kInputKeyboardDeviceNumber = 0;
constexpr uint32_t kInputMouseDeviceNumber = 1;
constexpr uint32_t kInputFirstJoystickNumber = 2;

constexpr uint32_t kInputKeyCount = 256;
constexpr uint32_t kInputMouseButtonCount = 8;
constexpr uint32_t kInputJoystickButtonCount = 32;
constexpr uint32_t kInputJoystickAxisCount = 8;
constexpr uint32_t kInputJoystickPovCount = 4;

// Events read from a device in one go; a poll reads until the device has no more.
constexpr uint32_t kInputEventBufferSize = 50;

// One change of one object, as the callbacks receive it.
struct XInputEvent
{
    uint32_t DeviceType = kInputDeviceKeyboard;
    uint32_t ObjectKind = kInputObjectButton;
    uint32_t DeviceNumber = 0;
    uint32_t ObjectCode = 0; // key code, button index, axis index or POV index
    // Buttons: 1 or 0; mouse axes: the signed delta.
    int32_t Data = 0;
    // Controller axes: [-1, 1]; POVs: radians, -1 centred.
    float Value = 0.0f;
};

// The current state of a device.
struct XInputDeviceState
{
    uint8_t Buttons[kInputKeyCount] = {}; // keyboard 256, mouse 8, controller 32 used
    int32_t MouseAxes[3] = {};            // the last delta of x, y and wheel
    float Axes[kInputJoystickAxisCount] = {};
    int32_t AxisMin[kInputJoystickAxisCount] = {};
    int32_t AxisMax[kInputJoystickAxisCount] = {};
    float Povs[kInputJoystickPovCount] = {-1.0f, -1.0f, -1.0f, -1.0f};
    bool Polled = false; // the device needs an explicit poll
};

// Told of every event of the devices it is registered with. The pair (function, user) names
// a registration.
using XInputEventCallback = void (*)(const XInputEvent& event, void* user);

class XInputDevice : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(XInputDevice, ZefNoParent, "{44c18b1f-9378-4f41-8ec4-426b8bd17ac0}")
public:
    // Reads the buffered events, updates the state and calls the callbacks.
    virtual ZefResult Poll();
    // Per-object callbacks: called for events of the object the record names (kind and code).
    virtual ZefResult RegisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object);
    virtual ZefResult UnregisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object);
    virtual ZefResult AddEventCallback(XInputEventCallback callback, void* user);
    virtual ZefResult RemoveEventCallback(XInputEventCallback callback, void* user);
    virtual const XInputDeviceState* GetState();
    // 0 keyboard, 1 mouse, 2 controller.
    virtual uint32_t GetDeviceType();
    virtual bool IsAttached();
    virtual ZefResult GetObjectName(uint32_t kind, uint32_t index, XString& name);
    virtual ZefResult GetName(XString& name);
    virtual void SetDeviceValue(int32_t value);
    virtual int32_t GetDeviceValue();
    virtual void SetDeviceValueAndPlayer(int32_t value, int32_t player);
    virtual void SetPlayer(int32_t player);
    virtual int32_t GetPlayer();
    // The player slot is taken but not yet given (-2) or free (-1).
    virtual void SetPlayerPending();
    virtual void ClearPlayer();
    virtual bool HasNoPlayer();
    virtual bool HasPlayer();
    // Opens the device with the given number of the source and reads its state once.
    virtual ZefResult Create(PlatInputSource* source, uint32_t deviceNumber);

    uint32_t GetDeviceNumber() const { return m_DeviceNumber; }

protected:
    uint32_t m_DeviceNumber = 0;
};
