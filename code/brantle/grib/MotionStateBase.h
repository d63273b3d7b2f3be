#pragma once
// MotionStateBase: where a body is, how fast it moves and how it accelerates (units, units per
// millisecond, units per millisecond squared), with setters that derived states may watch.
#include "engine/runtime/math/XVector3.h"

class MotionStateBase
{
public:
    virtual ~MotionStateBase() = default;

    virtual void SetPosition(const XVector3& position) { m_Position = position; }
    virtual void SetVelocity(const XVector3& velocity) { m_Velocity = velocity; }
    virtual void SetAcceleration(const XVector3& acceleration) { m_Acceleration = acceleration; }

    const XVector3& GetPosition() const { return m_Position; }
    const XVector3& GetVelocity() const { return m_Velocity; }
    const XVector3& GetAcceleration() const { return m_Acceleration; }

protected:
    MotionStateBase() = default;
    MotionStateBase(const MotionStateBase&) = default;
    MotionStateBase& operator=(const MotionStateBase&) = default;

    XVector3 m_Position = {0, 0, 0};
    XVector3 m_Velocity = {0, 0, 0};
    XVector3 m_Acceleration = {0, 0, 0};
};
