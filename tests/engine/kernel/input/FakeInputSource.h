/*
 * Input without hardware: Push queues events on a device by hand, and ReadEvents hands them out
 * oldest first until the queue is empty. A device's number is its index in m_Devices, which only
 * grows, because unplugging clears a flag instead of erasing the entry. Adding a controller or
 * changing an attachment raises m_Serial, which a reader can compare with the value it last saw to
 * notice hot-plug.
 */
#pragma once
// A device layer for the input tests: devices, their buffered events and hot-plug by hand.
#include "engine/platform/input/PlatInputSource.h"

#include <deque>
#include <vector>

class FakeInputSource : public PlatInputSource
{
public:
    struct Device
    {
        PlatDeviceInfo Info;
        PlatDeviceState State;
        std::deque<PlatInputEvent> Events;
        bool Attached = true;
    };

    // Keyboard and mouse, plus the given number of controllers (axes 0..65535).
    explicit FakeInputSource(int joysticks = 0)
    {
        AddDevice(PlatDeviceType::Keyboard, "Keyboard");
        AddDevice(PlatDeviceType::Mouse, "Mouse");
        for (int i = 0; i < joysticks; ++i)
            AddJoystick();
    }

    uint32_t AddJoystick()
    {
        uint32_t number = AddDevice(PlatDeviceType::Joystick, "Pad");
        m_Devices[number].Info.axisMin = 0;
        m_Devices[number].Info.axisMax = 65535;
        ++m_Serial;
        return number;
    }
    void SetAttached(uint32_t device, bool attached)
    {
        m_Devices[device].Attached = attached;
        ++m_Serial;
    }
    void Push(uint32_t device, PlatObjectKind kind, uint32_t code, int32_t data)
    {
        PlatInputEvent e;
        // The type comes from the device itself, so an event cannot disagree with its source. The
        // device must already exist, as the index is not checked.
        e.deviceType = m_Devices[device].Info.type;
        e.objectKind = kind;
        e.deviceNumber = device;
        e.objectCode = code;
        e.data = data;
        m_Devices[device].Events.push_back(e);
    }

    uint32_t GetDeviceCount() const override { return uint32_t(m_Devices.size()); }
    bool IsAttached(uint32_t device) const override { return device < m_Devices.size() && m_Devices[device].Attached; }
    bool GetDeviceInfo(uint32_t device, PlatDeviceInfo& info) const override
    {
        if (device >= m_Devices.size())
            return false;
        info = m_Devices[device].Info;
        return true;
    }
    bool GetDeviceState(uint32_t device, PlatDeviceState& state) const override
    {
        if (device >= m_Devices.size())
            return false;
        state = m_Devices[device].State;
        return true;
    }
    PlatReadStatus ReadEvents(uint32_t device, PlatInputEvent* events, size_t capacity, size_t& count) override
    {
        // Cleared before the early returns, so a failed read reports zero events.
        count = 0;
        // Failed reads are counted too, since this comes before the checks.
        ++m_Reads;
        if (m_Lost || device >= m_Devices.size())
            return PlatReadStatus::NoDevice;
        Device& d = m_Devices[device];
        if (!d.Attached)
            return PlatReadStatus::NotAttached;
        // What does not fit stays queued for the next call: with 5 events and a capacity of 2,
        // successive calls give 2, 2 and 1.
        while (count < capacity && !d.Events.empty()) {
            events[count++] = d.Events.front();
            d.Events.pop_front();
        }
        return PlatReadStatus::Ok;
    }
    uint32_t GetHotplugSerial() const override { return m_Serial; }
    bool GetObjectName(uint32_t device, PlatObjectKind kind, uint32_t index, std::string& name) const override
    {
        if (device >= m_Devices.size() || index >= 256)
            return false;
        // Only button 1 of device 0 has a name. Other indexes below 256 succeed with an empty one,
        // which lets a caller's fallback names be tested.
        name = (kind == PlatObjectKind::Button && index == 1 && device == 0) ? "Escape" : "";
        return true;
    }

    std::vector<Device> m_Devices;
    uint32_t m_Serial = 0;
    bool m_Lost = false;
    int m_Reads = 0;

private:
    uint32_t AddDevice(PlatDeviceType type, const char* name)
    {
        Device d;
        d.Info.type = type;
        // Taken before the push, so the number equals the index the device is about to get.
        d.Info.deviceNumber = uint32_t(m_Devices.size());
        d.Info.name = name;
        m_Devices.push_back(d);
        return d.Info.deviceNumber;
    }
};
