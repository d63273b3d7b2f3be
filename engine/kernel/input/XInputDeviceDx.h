#pragma once
// The working input devices' shared part, over the platform's device layer: state, callbacks,
// buffered reads and the two values kept for the game. Each device class says how its events
// change its state and names itself in error lines.
#include "engine/kernel/input/XInputDevice.h"

#include <vector>

class PlatInputSource;
struct PlatInputEvent;

class XInputDeviceDx : public XInputDevice
{
    ZEF_DECLARE_CLASS(XInputDeviceDx, XInputDevice, ZEF_NO_GUID)
public:
    ZefResult Poll() override;
    ZefResult RegisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object) override;
    ZefResult UnregisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object) override;
    ZefResult AddEventCallback(XInputEventCallback callback, void* user) override;
    ZefResult RemoveEventCallback(XInputEventCallback callback, void* user) override;
    const XInputDeviceState* GetState() override { return &m_State; }
    bool IsAttached() override;
    ZefResult GetObjectName(uint32_t kind, uint32_t index, XString& name) override;
    ZefResult GetName(XString& name) override;
    void SetDeviceValue(int32_t value) override { m_DeviceValue = value; }
    int32_t GetDeviceValue() override { return m_DeviceValue; }
    void SetDeviceValueAndPlayer(int32_t value, int32_t player) override;
    void SetPlayer(int32_t player) override { m_Player = player; }
    int32_t GetPlayer() override { return m_Player; }
    void SetPlayerPending() override { m_Player = -2; }
    void ClearPlayer() override { m_Player = -1; }
    bool HasNoPlayer() override { return m_Player == -1; }
    bool HasPlayer() override { return m_Player >= 0; }
    ZefResult Create(PlatInputSource* source, uint32_t deviceNumber) override;

protected:
    // The name in error lines: "keyboard", "mouse" or "joystick".
    virtual const char* GetKindName() const = 0;
    // Turns a platform event into the record and updates the state; false drops the event.
    virtual bool ApplyEvent(const PlatInputEvent& in, XInputEvent& out) = 0;
    // Called by Create once the device info is known (controllers size their axes).
    virtual void TakeInitialState();

    struct ObjectCallback
    {
        XInputEventCallback Callback;
        void* User;
        uint32_t DeviceType;
        uint32_t ObjectKind;
        uint32_t ObjectIndex;
        XInputEvent Current;
    };
    struct EventCallback
    {
        XInputEventCallback Callback;
        void* User;
    };

    void Dispatch(const XInputEvent& event);
    // A button event with a code the device holds: the state keeps 1 or 0 and the record says so.
    void ApplyButton(const PlatInputEvent& in, XInputEvent& out);

    PlatInputSource* m_pSource = nullptr;
    XInputDeviceState m_State;
    std::vector<ObjectCallback> m_ObjectCallbacks;
    std::vector<EventCallback> m_EventCallbacks;
    int32_t m_DeviceValue = 0;
    int32_t m_Player = -1;
};
