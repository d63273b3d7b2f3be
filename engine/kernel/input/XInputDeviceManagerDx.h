#pragma once
// The input device manager over the platform's device layer (the published input source):
// the keyboard as device 0, the mouse as 1 and each game controller as 2 + n. Controllers
// plugged in later get the next numbers; hot-plug changes refresh the attached list.
#include "engine/kernel/input/XInputDeviceManager.h"

#include <vector>

class PlatInputSource;

class XInputDeviceManagerDx : public XInputDeviceManager
{
    ZEF_DECLARE_CLASS(XInputDeviceManagerDx, XInputDeviceManager, "{6a560eeb-08ac-41e5-816f-9087abf7a764}")
public:
    XInputDeviceManagerDx();
    ~XInputDeviceManagerDx() override;

    ZefResult Update() override;
    ZefResult Initialise(uint32_t flag) override;
    XInputDevice* const* GetDevices(uint32_t* count) override;
    ZefResult RegisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object) override;
    ZefResult UnregisterObjectCallback(XInputEventCallback callback, void* user, const XInputEvent& object) override;
    ZefResult SetCallback(XInputEventCallback callback, void* user, uint32_t deviceType) override;
    ZefResult RemoveCallback(XInputEventCallback callback, void* user, uint32_t deviceType) override;
    const XInputDeviceState* GetDeviceState(uint32_t deviceType, uint32_t index) override;
    ZefResult GetObjectName(uint32_t deviceType, uint32_t index, uint32_t kind, uint32_t object,
                            XString& name) override;
    ZefResult GetInstanceName(uint32_t deviceType, uint32_t index, XString& name) override;
    XInputDevice* GetDevice(uint32_t deviceNumber) override;
    int32_t GetHighestPlayer() override;

private:
    struct Registration
    {
        XInputEventCallback Callback;
        void* User;
        uint32_t DeviceType;
    };

    // Creates the devices the source has and we do not (yet, or after a failed creation).
    void CreateMissingDevices();
    XInputDevice* DeviceFor(uint32_t deviceType, uint32_t index);
    // The device an object record names (a joystick by its device number).
    XInputDevice* DeviceForObject(const XInputEvent& object);
    static bool Selects(uint32_t deviceType, XInputDevice* device);

    PlatInputSource* m_pSource = nullptr;
    std::vector<XInputDevice*> m_Devices;  // counted; a device whose creation failed is null
    std::vector<XInputDevice*> m_Attached; // the same slots; null when not attached
    std::vector<Registration> m_Registrations;
    uint32_t m_HotplugSerial = 0;
};
