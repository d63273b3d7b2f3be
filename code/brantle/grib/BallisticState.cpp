/*
 * Works out where a body under constant acceleration will be and which launch velocity takes it to
 * an aim point. The setters other than SetVelocity mark what changed, and Prepare turns the marks
 * into a frame with the acceleration along one axis, plus constants for the speed solution.
 * SolveLaunchVelocity calls Prepare itself; the time and height queries and
 * SolveLaunchVelocityForTime work straight from the world vectors. Both launch solvers overwrite
 * the stored velocity.
 */
#include "code/brantle/grib/BallisticState.h"

#include "code/brantle/land/TrajectoryHelpers.h"

#include <algorithm>
#include <cmath>

namespace {

// v as a row vector times m.
XVector3 Times(const XVector3& v, const XMatrix3& m)
{
    const auto& r = m.m;
    return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0], v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
            v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2]};
}

} // namespace

void BallisticState::SetPosition(const XVector3& position)
{
    m_Position = position;
    m_Flags |= kPositionChanged;
}

void BallisticState::SetVelocity(const XVector3& velocity)
{
    // No flag is set, since nothing Prepare derives depends on the velocity.
    m_Velocity = velocity;
}

void BallisticState::SetAcceleration(const XVector3& acceleration)
{
    m_Acceleration = acceleration;
    m_Flags |= kAccelerationChanged;
}

void BallisticState::SetExtraVector(const XVector3& aimPoint)
{
    m_AimPoint = aimPoint;
    m_Flags |= kAimPointChanged;
}

XVector3 BallisticState::GetPositionAt(float t) const
{
    return m_Position + m_Velocity * t + m_Acceleration * (t * t * 0.5f);
}

XVector3 BallisticState::GetVelocityAt(float t) const
{
    return m_Velocity + m_Acceleration * t;
}

bool BallisticState::SolveTimeToHeight(float h, float* t, bool later) const
{
    const float d = m_Position.y - h;
    const float vy = m_Velocity.y, ay = m_Acceleration.y;
    float time;
    if (ay == 0.0f) {
        // No vertical motion at all has no answer.
        if (vy == 0.0f)
            return false;
        time = -d / vy;
    } else {
        // From height 0 with vy 4, ay -2 and h 3, d is -3, the discriminant 4 and the roots 1 and
        // 3.
        const float discriminant = vy * vy - 2.0f * d * ay;
        if (!(discriminant >= 0.0f))
            return false;
        const float s = std::sqrt(discriminant);
        const float r1 = (s - vy) / ay, r2 = (-s - vy) / ay;
        const float smaller = std::min(r1, r2), larger = std::max(r1, r2);
        // A root at 0 does not count as the earlier crossing, so a body thrown up from h gets the
        // time of its return.
        time = !later && smaller > 0.0f ? smaller : larger;
    }
    if (!std::isfinite(time))
        return false;
    *t = time;
    return time >= 0.0f;
}

bool BallisticState::GetPositionAtHeight(float h, XVector3* position, bool later) const
{
    float t = 0.0f;
    if (!SolveTimeToHeight(h, &t, later))
        return false;
    *position = GetPositionAt(t);
    return true;
}

void BallisticState::Prepare()
{
    if ((m_Flags & kAccelerationChanged) != 0) {
        // A frame whose second axis points against the acceleration.
        XVector3 u = m_Acceleration;
        u.Normalise();
        u = -u;
        // For a nonzero u, each branch builds a nonzero vector at right angles to it from a
        // component that is not zero.
        XVector3 x;
        if (u.x != 0.0f)
            x = {u.y, -u.x, 0.0f};
        else if (u.y != 0.0f)
            x = {-u.y, 0.0f, 0.0f};
        else
            x = {0.0f, -u.z, 0.0f};
        x.Normalise();
        const XVector3 z = XVector3::Cross(x, u);
        m_WorldFromLocal = {{{x.x, x.y, x.z}, {u.x, u.y, u.z}, {z.x, z.y, z.z}}};
        // The rows are orthonormal: the inverse is the transpose.
        m_LocalFromWorld.TransposeOf(m_WorldFromLocal);
        m_LocalAcceleration = Times(m_Acceleration, m_LocalFromWorld);
        m_A2 = m_LocalAcceleration.y * m_LocalAcceleration.y;
    }
    if ((m_Flags & (kPositionChanged | kAccelerationChanged | kAimPointChanged)) != 0) {
        // Must follow the acceleration block, as it uses the frame rebuilt there.
        m_LocalOffset = Times(m_AimPoint - m_Position, m_LocalFromWorld);
        m_K1 = m_LocalOffset.y * m_LocalAcceleration.y;
        m_K2 = m_LocalOffset.LengthSquared() * m_A2;
    }
    m_Flags = 0;
}

XVector3 BallisticState::LaunchVelocityFor(float t) const
{
    // Offset over t, less half the acceleration times t; in this frame only y carries
    // acceleration. t must not be zero.
    const XVector3 local = {m_LocalOffset.x / t, m_LocalOffset.y / t - t * m_LocalAcceleration.y * 0.5f,
                            m_LocalOffset.z / t};
    return Times(local, m_WorldFromLocal);
}

bool BallisticState::SolveLaunchVelocity(float speed)
{
    Prepare();
    m_Velocity = m_SecondVelocity = {0, 0, 0};
    // Zero when the offset or the acceleration is zero; returning here keeps a zero m_A2 out of
    // the divisions below.
    if (m_K2 == 0.0f) {
        m_Velocity = {speed, 0.0f, 0.0f};
        return true;
    }
    // Requiring the launch velocity to have this speed gives a quadratic in squared time. For
    // acceleration (0, -2, 0), an aim point 2 away on the level and a squared speed of 5, d is 5,
    // m_K2 is 16 and e is 3, so the squared times 4 and 1 give flights of 2 and 1.
    const float d = speed * speed + m_K1;
    const float discriminant = d * d - m_K2;
    if (!(discriminant >= 0.0f))
        return false;
    const float e = std::sqrt(discriminant);
    // Squared flight times.
    float q1 = 2.0f * (d + e) / m_A2, q2 = 2.0f * (d - e) / m_A2;
    if (q1 < 0.0f)
        q1 = q2;
    else if (q2 < 0.0f)
        q2 = q1;
    // Both negative (or not finite): no flight reaches the aim point.
    if (!(q1 > 0.0f && q2 > 0.0f) || !std::isfinite(q1) || !std::isfinite(q2))
        return false;
    m_FlightTime1 = std::sqrt(std::max(q1, q2));
    m_FlightTime2 = std::sqrt(std::min(q1, q2));
    const XVector3 high = LaunchVelocityFor(m_FlightTime1), flat = LaunchVelocityFor(m_FlightTime2);
    if (!IsFiniteVector(high) || !IsFiniteVector(flat))
        return false;
    m_Velocity = high;
    m_SecondVelocity = flat;
    return true;
}

bool BallisticState::SolveLaunchVelocityForTime(float t)
{
    // A time that is not finite is taken as none.
    if (!std::isfinite(t))
        t = 0.0f;
    // A given time has one answer, so both flights hold the same time and velocity.
    m_FlightTime1 = m_FlightTime2 = t;
    XVector3 v = {0.0f, 1.0f, 0.0f};
    if (t != 0.0f) {
        const XVector3 straight = (m_AimPoint - m_Position) * (1.0f / t) - m_Acceleration * (t * 0.5f);
        // A time so short that the velocity is not finite is taken as no time.
        if (IsFiniteVector(straight))
            v = straight;
    }
    m_Velocity = m_SecondVelocity = v;
    return true;
}
