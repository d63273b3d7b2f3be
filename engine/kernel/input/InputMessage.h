#pragma once
// Input records that the input service forwards to its listeners (the game's input translation
// among them). Fields after the header follow the order the listeners read them in.
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

enum : uint16_t
{
    kMsgInputKey = 4096,
    kMsgInputJoystickButton = 4098,
    kMsgInputJoystickAxis = 4099,
    kMsgInputMouse = 4100,
    kMsgInputJoystickPov = 4102,
    kMsgInputCharacter = 4103,
};

// Kinds of a mouse record.
enum : int32_t
{
    kInputMouseMove = 0,
    kInputMouseDoubleClick = 1,
    kInputMouseButtonDown = 2,
    kInputMouseButtonUp = 3,
    kInputMouseWheel = 4,
};
// Mouse buttons of a record: 0 left, 1 middle, 2 right, 3 to 7 further buttons; 8 none.
constexpr int32_t kInputMouseNoButton = 8;

class InputKeyMessage : public TaskMessage
{
public:
    InputKeyMessage(int32_t keyCode, int32_t pressed)
        : TaskMessage(kMsgInputKey), m_KeyCode(keyCode), m_Pressed(pressed)
    {
    }

    int32_t m_KeyCode; // the engine's key code
    int32_t m_Pressed; // 1 or 0
};

// A character the system's text input typed (the keyboard layout and dead keys applied).
class InputCharacterMessage : public TaskMessage
{
public:
    explicit InputCharacterMessage(uint32_t character) : TaskMessage(kMsgInputCharacter), m_Character(character) {}

    uint32_t m_Character; // a Unicode code point
};

class InputJoystickButtonMessage : public TaskMessage
{
public:
    InputJoystickButtonMessage(uint32_t button, uint8_t device, uint8_t pressed)
        : TaskMessage(kMsgInputJoystickButton), m_Button(button), m_Device(device), m_Pressed(pressed)
    {
    }

    uint32_t m_Button;
    uint8_t m_Device;
    uint8_t m_Pressed;
};

class InputJoystickAxisMessage : public TaskMessage
{
public:
    InputJoystickAxisMessage(uint32_t axis, uint32_t device, float value)
        : TaskMessage(kMsgInputJoystickAxis), m_Axis(axis), m_Device(device), m_Value(value)
    {
    }

    uint32_t m_Axis;
    uint32_t m_Device;
    float m_Value; // [-1, 1] after the dead zone
};

class InputJoystickPovMessage : public TaskMessage
{
public:
    InputJoystickPovMessage(uint32_t pov, uint32_t device, float value)
        : TaskMessage(kMsgInputJoystickPov), m_Pov(pov), m_Device(device), m_Value(value)
    {
    }

    uint32_t m_Pov;
    uint32_t m_Device;
    float m_Value; // radians, -1 when centred
};

class InputMouseMessage final : public TaskMessage
{
public:
    InputMouseMessage() : TaskMessage(kMsgInputMouse) {}

    int32_t m_Kind = kInputMouseMove;
    int32_t m_Button = kInputMouseNoButton;
    int16_t m_RawX = 0; // device deltas, or client coordinates from the window
    int16_t m_RawY = 0;
    uint8_t m_KeyFlags = 0;
    float m_X = 0.0f; // the accumulated position in [-1, 1]
    float m_Y = 0.0f;
    float m_Wheel = 0.0f;
};
