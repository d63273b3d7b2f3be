#pragma once
#include <cstdint>
#include <string>

// What the input device layer reports: records the kernel's device objects turn into the
// engine's input messages. No SDL types here, so fakes can produce the same records.

// Device numbers: the keyboard is 0, the mouse 1, controllers 2 and up.
constexpr uint32_t kPlatKeyboardDevice = 0;
constexpr uint32_t kPlatMouseDevice = 1;
constexpr uint32_t kPlatFirstJoystickDevice = 2;

enum class PlatDeviceType : uint32_t
{
    Keyboard = 0,
    Mouse = 1,
    Joystick = 2,
};

enum class PlatObjectKind : uint32_t
{
    Button = 0,       // keys, mouse buttons and controller buttons
    JoystickAxis = 1, // an absolute controller axis
    MouseAxis = 2,    // a relative mouse axis: 0 x, 1 y, 2 wheel
    Pov = 3,          // a point-of-view hat
    Character = 4,    // keyboard only: a character the system's text input typed (data: its code point)
};

// Mouse axes in the order the mouse reports them.
constexpr uint32_t kPlatMouseAxisX = 0;
constexpr uint32_t kPlatMouseAxisY = 1;
constexpr uint32_t kPlatMouseAxisWheel = 2;

// Mouse button numbers as the device reports them: 0 left, 1 right, 2 middle, 3 to 7 further
// buttons (the input service reorders them to left, middle, right).
constexpr uint32_t kPlatMouseButtonCount = 8;
// One wheel notch as a wheel delta.
constexpr int32_t kPlatWheelDeltaPerNotch = 120;

constexpr uint32_t kPlatKeyboardButtonCount = 256;
constexpr uint32_t kPlatJoystickButtonCount = 32;
constexpr uint32_t kPlatJoystickAxisCount = 8; // x, y, z, x rotation, y rotation, z rotation, slider 0, slider 1
constexpr uint32_t kPlatJoystickPovCount = 4;

// A point-of-view hat's raw value when centred; otherwise hundredths of a degree
// clockwise from up (0 up, 9000 right, 18000 down, 27000 left).
constexpr uint32_t kPlatPovCentred = 0xFFFFFFFFu;

// One buffered change of one object of one device, in the order it happened.
struct PlatInputEvent
{
    PlatDeviceType deviceType = PlatDeviceType::Keyboard;
    PlatObjectKind objectKind = PlatObjectKind::Button;
    uint32_t deviceNumber = 0;
    uint32_t objectCode = 0; // key code, button index, axis index or hat index
    // Buttons: 1 pressed, 0 released. Characters: the Unicode code point. Mouse axes: the signed delta. Controller
    // axes: the device's raw position. Hats: the raw value (hundredths of a degree, or kPlatPovCentred as a 32-bit
    // pattern).
    int32_t data = 0;
    // Controller axes: the position in [-1, 1] over the axis's range. Hats: radians, or -1
    // when centred. Otherwise 0.
    float value = 0.0f;
    uint32_t timeMs = 0; // the platform's event time stamp, milliseconds
};

// Fixed facts about one device slot.
struct PlatDeviceInfo
{
    PlatDeviceType type = PlatDeviceType::Keyboard;
    uint32_t deviceNumber = 0;
    std::string name;
    // Identifies the kind of device (vendor, product, version) across runs; all zero for the
    // system keyboard and mouse.
    uint8_t productId[16] = {};
    uint32_t buttonCount = 0;
    uint32_t axisCount = 0;
    uint32_t povCount = 0;
    // The range of every controller axis's raw position.
    int32_t axisMin = 0;
    int32_t axisMax = 0;
};

// The current state of one device, updated as its events arrive.
struct PlatDeviceState
{
    uint8_t buttons[kPlatKeyboardButtonCount] = {};                   // 1 pressed, 0 released
    int32_t mouseAxes[3] = {};                                        // the last delta of x, y and wheel
    float axes[kPlatJoystickAxisCount] = {};                          // [-1, 1]
    float povs[kPlatJoystickPovCount] = {-1.0f, -1.0f, -1.0f, -1.0f}; // radians, -1 centred
};
