#pragma once
// BallisticState: a body in free flight under constant acceleration. Where it is and how fast it
// moves at a time, when it reaches a height, and which launch velocity carries it from its
// position to an aim point (the extra vector) at a given speed or after a given time. The Grib
// logic steers commanded flights with it and keeps a computer player's plan in it; computer
// players plan shots and jumps with it. A plain value: no allocation, no reference count.
// Times in milliseconds; every result is finite (an answer that would not be is refused).
#include "code/brantle/grib/MotionStateBase.h"
#include "engine/runtime/math/XMatrix3.h"

#include <cstdint>

class BallisticState : public MotionStateBase
{
public:
    // What changed since the last Prepare.
    enum Changed : uint32_t
    {
        kPositionChanged = 1,
        kAccelerationChanged = 4,
        kAimPointChanged = 8,
    };

    BallisticState() = default;
    BallisticState(const BallisticState&) = default;
    BallisticState& operator=(const BallisticState&) = default;
    // Copies every member (a computer player's plan is handed over this way).
    void Assign(const BallisticState& other) { *this = other; }

    void SetPosition(const XVector3& position) override;
    void SetVelocity(const XVector3& velocity) override;
    void SetAcceleration(const XVector3& acceleration) override;
    // The aim point of the launch solutions.
    virtual void SetExtraVector(const XVector3& aimPoint);

    XVector3 GetPositionAt(float t) const;
    XVector3 GetVelocityAt(float t) const;
    // The time at which the body's height is h: the earlier crossing ahead unless later is set.
    // False, t untouched, when the height is never reached (or, with no vertical motion at all,
    // has no answer); otherwise whether that time lies ahead (t >= 0).
    bool SolveTimeToHeight(float h, float* t, bool later) const;
    bool GetPositionAtHeight(float h, XVector3* position, bool later) const;
    // Rebuilds the acceleration frame and the launch constants from what changed.
    void Prepare();
    // The velocity of the given speed that carries the body from its position to the aim point:
    // the high (longer) flight as the velocity, the flat one as the second velocity. False when
    // the speed cannot reach the aim point.
    bool SolveLaunchVelocity(float speed);
    // The velocity that reaches the aim point after t milliseconds ((0, 1, 0) for t = 0, or a t
    // that is not finite, which counts as 0).
    bool SolveLaunchVelocityForTime(float t);

    const XVector3& GetAimPoint() const { return m_AimPoint; }
    const XVector3& GetSecondVelocity() const { return m_SecondVelocity; }
    float GetFlightTime() const { return m_FlightTime1; }
    float GetSecondFlightTime() const { return m_FlightTime2; }
    uint32_t GetChangedFlags() const { return m_Flags; }

private:
    XVector3 LaunchVelocityFor(float t) const;

    uint32_t m_Flags = kPositionChanged | 2 | kAccelerationChanged | kAimPointChanged;
    XVector3 m_AimPoint = {0, 0, 0};
    // The acceleration frame: rows X, U (against the acceleration), Z; and its inverse.
    XMatrix3 m_WorldFromLocal = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    XMatrix3 m_LocalFromWorld = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    XVector3 m_LocalAcceleration = {0, 0, 0};
    XVector3 m_LocalOffset = {0, 0, 0}; // aim point minus position, in the frame
    XVector3 m_SecondVelocity = {0, 0, 0};
    float m_K1 = 0.0f; // offset.y x acceleration.y (local)
    float m_A2 = 0.0f; // acceleration.y squared (local)
    float m_K2 = 0.0f; // |offset|^2 x a2
    float m_FlightTime1 = 0.0f;
    float m_FlightTime2 = 0.0f;
};
