#pragma once
#include "engine/platform/input/PlatInputEvent.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum class PlatReadStatus
{
    Ok,          // the events are complete
    Overflow,    // the device's buffer was full and later events were lost; the state is still current
    NotAttached, // the device was unplugged; it may come back under the same number
    NoDevice,    // no device ever had this number
};

// The devices under the engine's input service: buffered events per device, current state
// and hot-plug. The kernel's device objects are written against this interface, and tests
// give them a fake. Main thread only.
class PlatInputSource
{
public:
    virtual ~PlatInputSource() = default;

    // Device numbers run from 0 to GetDeviceCount() - 1 (keyboard, mouse, controllers).
    // A controller keeps its number when unplugged and gets it back when plugged in again.
    virtual uint32_t GetDeviceCount() const = 0;
    virtual bool IsAttached(uint32_t device) const = 0;
    virtual bool GetDeviceInfo(uint32_t device, PlatDeviceInfo& info) const = 0;
    virtual bool GetDeviceState(uint32_t device, PlatDeviceState& state) const = 0;

    // Moves up to capacity of the device's buffered events, oldest first, into events and
    // sets count. Events left over stay for the next call.
    virtual PlatReadStatus ReadEvents(uint32_t device, PlatInputEvent* events, size_t capacity, size_t& count) = 0;

    // Grows by one whenever a device is attached or detached, so a caller can notice
    // hot-plug without asking every device.
    virtual uint32_t GetHotplugSerial() const = 0;

    // Name of one object of a device: the key's name for keys, else "Button 3", "Axis 1",
    // "Diff 0" (mouse axes) or "POV 0". False for an object the device does not have.
    virtual bool GetObjectName(uint32_t device, PlatObjectKind kind, uint32_t index, std::string& name) const = 0;
};
