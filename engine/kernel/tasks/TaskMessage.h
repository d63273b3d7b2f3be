#pragma once
// Message records that tasks exchange. A record starts with its operations (one: whether it is
// withheld from broadcast) and a 16-bit id; the payload follows. Ids below 0x8000 are the
// engine's own; ids with bit 15 set are registered names. Records are built in the task
// manager's ring (ZefNewMessage) or on the caller's stack and live only until the handler
// returns; whoever needs one longer copies it.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

enum : uint16_t
{
    kMsgInitialise = 64, // payload: the new task's id
    kMsgReplyQuery = 65, // the default handler sets the reply byte
    kMsgCleanUp = 66,
    kMsgWindowClose = 256,
    kMsgWindowShow = 257,
    kMsgWindowHide = 258,
    kMsgWindowLoseFocus = 259,
    kMsgWindowGainFocus = 260,
    kMsgWindowLeftButtonDown = 513, // the left button went down in the window
};

// Bit 15 marks the id of a registered message name.
constexpr uint16_t kMsgRegisteredBit = 0x8000;

class TaskMessage
{
public:
    explicit TaskMessage(uint16_t id) : m_Id(id) {}

    // A record that answers true is delivered to nobody by a broadcast.
    virtual bool IsWithheldFromBroadcast() const { return false; }

    uint16_t GetId() const { return m_Id; }

    uint16_t m_Id;
};

class IntMessage : public TaskMessage
{
public:
    IntMessage(uint16_t id, int32_t value) : TaskMessage(id), m_Value(value) {}
    int32_t GetValue() const { return m_Value; }

    int32_t m_Value;
};

// The reply query: whoever handles it sets the reply byte that follows the value.
class ReplyMessage : public IntMessage
{
public:
    explicit ReplyMessage(int32_t value = 0) : IntMessage(kMsgReplyQuery, value), m_Reply(0) {}

    uint8_t m_Reply;
};

class TwoIntMessage : public TaskMessage
{
public:
    TwoIntMessage(uint16_t id, int32_t value1, int32_t value2) : TaskMessage(id), m_Value1(value1), m_Value2(value2) {}
    void GetValues(int32_t& value1, int32_t& value2) const
    {
        value1 = m_Value1;
        value2 = m_Value2;
    }

    int32_t m_Value1;
    int32_t m_Value2;
};

class ThreeIntMessage : public TaskMessage
{
public:
    ThreeIntMessage(uint16_t id, int32_t value1, int32_t value2, int32_t value3)
        : TaskMessage(id), m_Value1(value1), m_Value2(value2), m_Value3(value3)
    {
    }
    void GetValues(int32_t& value1, int32_t& value2, int32_t& value3) const
    {
        value1 = m_Value1;
        value2 = m_Value2;
        value3 = m_Value3;
    }

    int32_t m_Value1;
    int32_t m_Value2;
    int32_t m_Value3;
};

class FloatMessage : public TaskMessage
{
public:
    FloatMessage(uint16_t id, float value) : TaskMessage(id), m_Value(value) {}
    float GetValue() const { return m_Value; }

    float m_Value;
};

class TwoFloatMessage : public TaskMessage
{
public:
    TwoFloatMessage(uint16_t id, float value1, float value2) : TaskMessage(id), m_Value1(value1), m_Value2(value2) {}
    void GetValues(float& value1, float& value2) const
    {
        value1 = m_Value1;
        value2 = m_Value2;
    }

    float m_Value1;
    float m_Value2;
};

class VectorMessage : public TaskMessage
{
public:
    VectorMessage(uint16_t id, float x, float y, float z) : TaskMessage(id), m_X(x), m_Y(y), m_Z(z) {}
    VectorMessage(uint16_t id, const XVector3& vector) : VectorMessage(id, vector.x, vector.y, vector.z) {}
    void GetVector(float& x, float& y, float& z) const
    {
        x = m_X;
        y = m_Y;
        z = m_Z;
    }
    void GetVector(XVector3& vector) const { vector.Set(m_X, m_Y, m_Z); }

    float m_X, m_Y, m_Z;
};

// The second vector form: a vector and a signed value.
class VectorIntMessage : public VectorMessage
{
public:
    VectorIntMessage(uint16_t id, float x, float y, float z, int32_t value) : VectorMessage(id, x, y, z), m_Value(value)
    {
    }
    VectorIntMessage(uint16_t id, const XVector3& vector, int32_t value) : VectorMessage(id, vector), m_Value(value) {}
    int32_t GetValue() const { return m_Value; }

    int32_t m_Value;
};

// A message that carries text or an object carries a pointer-sized value (an address that stays
// valid while the handler runs, or a handle into a table), never an address cut to 32 bits.
class PointerMessage : public TaskMessage
{
public:
    PointerMessage(uint16_t id, uintptr_t value) : TaskMessage(id), m_Value(value) {}
    uintptr_t GetValue() const { return m_Value; }

    uintptr_t m_Value;
};
