#pragma once
// The control groups of the input translation: nineteen named lists of mappings from a device
// input (a key, a joystick button or axis, the mouse's motion, wheel or buttons) to the game
// message it sends, and the queue of group requests that arrive while a device record is being
// matched. A group takes part in matching while it is enabled, or while an override forces it.
#include "engine/kernel/tasks/MessageNameHandle.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum ControlMappingKind : int32_t
{
    kCMK_Key = 0,
    kCMK_JoystickAxis = 1,
    kCMK_JoystickButton = 2,
    kCMK_MouseMove = 3,
    kCMK_MouseWheel = 4,
    kCMK_MouseButton = 5,
};

enum AxisMappingType : int32_t
{
    kAMT_Analog = 0,
    kAMT_BelowMinusDeadZone = 1,
    kAMT_AboveDeadZone = 2,
    kAMT_BelowMinusHalf = 3,
    kAMT_AboveHalf = 4,
};

// One mapping; the fields after Kind are those its kind uses.
struct ControlMapping
{
    MessageNameHandle Message;
    int32_t Kind = kCMK_Key;
    uint32_t Code = 0;       // key code, button code or axis code
    uint32_t DeviceMask = 0; // joystick kinds: 0 matches device 0 only
    uint8_t Trigger = 1;     // 1 fire on press (or on the threshold state true), 0 on release; axis 0: invert
    uint8_t Held = 0;
    float LastValue = 0.0f;
    int32_t AxisType = kAMT_Analog;
    uint8_t State = 0;
    uint8_t InvertX = 0;
    uint8_t InvertY = 0;

    // A joystick mapping's device rule.
    bool MatchesDevice(uint32_t device) const
    {
        return DeviceMask == 0 ? (device & 0xFF) == 0 : (DeviceMask & device) != 0;
    }
};

struct ControlGroup
{
    static constexpr uint8_t kEnabled = 0x01;
    static constexpr uint8_t kAlwaysReport = 0x02;
    static constexpr size_t kMaxNameLength = 31;

    char Name[kMaxNameLength + 1] = {};
    std::vector<std::unique_ptr<ControlMapping>> Mappings;
    uint8_t Flags = kAlwaysReport;

    bool IsEnabled() const { return (Flags & kEnabled) != 0; }
    bool IsAlwaysReport() const { return (Flags & kAlwaysReport) != 0; }
    ControlMapping& Add(const char* message, int32_t kind);
};

class ControlGroupTable
{
public:
    static constexpr uint32_t kGroupCount = 19;
    static const char* const kGroupNames[kGroupCount];

    struct Request
    {
        char Name[ControlGroup::kMaxNameLength + 1] = {};
        uint8_t Enable = 0;
    };

    ControlGroupTable();
    ControlGroup& Group(uint32_t index) { return m_Groups[index]; }
    const ControlGroup& Group(uint32_t index) const { return m_Groups[index]; }
    // The group of that exact (case-sensitive) name, or null; -1 index for none.
    ControlGroup* Find(const char* name);
    int32_t IndexOf(const char* name) const;
    std::vector<Request>& Requests() { return m_Requests; }

private:
    ControlGroup m_Groups[kGroupCount];
    std::vector<Request> m_Requests;
};

// Copies at most 31 characters of a name into a 32-byte field.
void ZNCopyGroupName(char (&field)[ControlGroup::kMaxNameLength + 1], const char* name);
