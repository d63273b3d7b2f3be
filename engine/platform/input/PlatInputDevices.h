#pragma once
#include "engine/platform/input/PlatEventListener.h"
#include "engine/platform/input/PlatInputSource.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The input devices over SDL: the keyboard (device 0), the mouse (device 1) and every game
// controller SDL reports (2 and up). Events reach it through OnPlatformEvent, normally from
// the window's pump; it buffers them per device the way the engine reads them: key changes
// without auto-repeat, the characters the system's text input types (in the keyboard's buffer,
// after the key that typed them; none for an auto-repeat), relative mouse motion and wheel, controller axes over their
// range, buttons and hats. Controllers come and go with SDL's device-added and device-removed events.
class PlatInputDevices final : public PlatInputSource, public PlatEventListener
{
public:
    // Events a device holds between reads. Beyond that, mouse moves are added to the last
    // buffered move of their axis; other events are dropped and the next read says Overflow.
    static constexpr size_t kBufferedEvents = 128;

    PlatInputDevices();
    ~PlatInputDevices() override;
    PlatInputDevices(const PlatInputDevices&) = delete;
    PlatInputDevices& operator=(const PlatInputDevices&) = delete;

    // Starts SDL's joystick and event parts and attaches the controllers already present.
    // False (and LastError says why) when SDL cannot start them; the object stays closed.
    bool Open();
    void Close();
    bool IsOpen() const { return m_open; }

    // Takes every pending event from SDL's queue. Only for programs without a PlatWindow:
    // with a window, its PumpEvents feeds this object as its listener instead.
    void PumpEvents();

    void OnPlatformEvent(const PlatNativeEvent& event) override;

    uint32_t GetDeviceCount() const override;
    bool IsAttached(uint32_t device) const override;
    bool GetDeviceInfo(uint32_t device, PlatDeviceInfo& info) const override;
    bool GetDeviceState(uint32_t device, PlatDeviceState& state) const override;
    PlatReadStatus ReadEvents(uint32_t device, PlatInputEvent* events, size_t capacity, size_t& count) override;
    uint32_t GetHotplugSerial() const override { return m_hotplugSerial; }
    bool GetObjectName(uint32_t device, PlatObjectKind kind, uint32_t index, std::string& name) const override;

    const std::string& LastError() const { return m_lastError; }

private:
    struct Device;

    Device* FindDevice(uint32_t device) const;
    Device* FindJoystick(int32_t instanceId) const;
    void Queue(Device& device, const PlatInputEvent& event);
    void AttachJoystick(int deviceIndex);
    void DetachJoystick(int32_t instanceId);
    void OnKey(const PlatNativeEvent& event);
    void OnText(const PlatNativeEvent& event);
    void OnMouse(const PlatNativeEvent& event);
    void OnJoystick(const PlatNativeEvent& event);

    std::vector<std::unique_ptr<Device>> m_devices;
    uint32_t m_hotplugSerial = 0;
    bool m_lastKeyRepeated = false; // the text that follows belongs to an auto-repeat
    bool m_open = false;
    std::string m_lastError;
};
