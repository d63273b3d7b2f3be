#pragma once
// InputDetailsContainer: one binding of a control: a key, a mouse button, a joystick button, axis or
// hat, or a setting such as an inversion. A new binding is undefined, not a keyboard key.
// kIM_LAST counts the kinds and is none itself.
#include "code/brantle/data/records/GameRecord.h"

#define ZN_INPUT_MAPPING_TYPE_ENUM_VALUES(VALUE)                                                                       \
    VALUE(kIM_Keyboard)                                                                                                \
    VALUE(kIM_MouseButton)                                                                                             \
    VALUE(kIM_JoystickButton)                                                                                          \
    VALUE(kIM_JoystickAxis)                                                                                            \
    VALUE(kIM_MouseSensitivity)                                                                                        \
    VALUE(kIM_InvertX)                                                                                                 \
    VALUE(kIM_InvertY)                                                                                                 \
    VALUE(kIM_BackFlip)                                                                                                \
    VALUE(kIM_Vibration)                                                                                               \
    VALUE(kIM_Other)                                                                                                   \
    VALUE(kIM_Undefined)                                                                                               \
    VALUE(kIM_InvertYFP)                                                                                               \
    VALUE(kIM_JoystickPov)                                                                                             \
    VALUE(kIM_LAST)
ZN_DECLARE_RECORD_ENUM(InputMappingTypeEnum, ZN_INPUT_MAPPING_TYPE_ENUM_VALUES)

#define ZN_INPUT_DETAILS_CONTAINER_FIELDS(FIELD, ARRAY)                                                                \
    FIELD(0, Type, InputMappingTypeEnum, kIM_Undefined, kIM_Undefined)                                                 \
    FIELD(1, Key, uint32_t, 0, 0)                                                                                      \
    FIELD(2, JoystickAxis, uint32_t, 0, 0)

class InputDetailsContainer : public XContainer
{
    ZN_DECLARE_RECORD(InputDetailsContainer, XContainer, "{A560E066-92AB-43C2-8E71-46E834F5DF80}",
                      ZN_INPUT_DETAILS_CONTAINER_FIELDS)
public:
    // Refused when read with a Type that is no kind of binding (kIM_LAST or beyond).
    ZefResult Read(XObjectInputStream* stream) override;
};
