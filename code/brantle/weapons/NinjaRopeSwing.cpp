/*
 * Swings a body as a pendulum about the last of the rope's points. ConstrainBody runs one step in
 * a fixed order: change the length, swing, let Bend add a point where land cuts the rope, then let
 * Unbend take the newest point away. The last point's Length is the free rope down to the body;
 * the earlier ones hold the stretches between points. KeepMomentum rescales the angular velocity
 * when the free length changes. Before Start has set the first point, a step does nothing.
 */
#include "code/brantle/weapons/NinjaRopeSwing.h"

#include "code/brantle/weapons/WeaponLogicHelpers.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

namespace {

// A swing into a blocked place or a bend too close to the body turns back at this much speed.
constexpr float kReverseFactor = -0.9f;

float Distance(const XVector3& a, const XVector3& b)
{
    return std::sqrt((a - b).LengthSquared());
}

} // namespace

void NinjaRopeSwing::Start(const XVector3& hook, float length, float swingAngle, float angularVelocity)
{
    m_Points.clear();
    m_Points.push_back(RopePoint{hook, length, XVector3{0.0f, 0.0f, 0.0f}});
    m_SwingAngle = swingAngle;
    m_AngularVelocity = angularVelocity;
}

void NinjaRopeSwing::Clear()
{
    m_Points.clear();
    m_bLengthen = false;
    m_bShorten = false;
}

float NinjaRopeSwing::TotalLength() const
{
    float total = 0.0f;
    for (const RopePoint& point : m_Points)
        total += point.Length;
    return total;
}

float NinjaRopeSwing::KeepMomentum(float angularVelocity, float oldLength, float newLength, float mass)
{
    // The mass cancels; with a mass of 0 from the data the plain ratio still holds.
    const float m = mass != 0.0f && std::isfinite(mass) ? mass : 1.0f;
    const float denominator = m * newLength;
    if (denominator == 0.0f || !std::isfinite(denominator))
        return angularVelocity;
    // Keeps the speed along the arc: 0.02 at length 100 becomes 0.04 at length 50.
    const float result = (m * angularVelocity * oldLength) / denominator;
    return std::isfinite(result) ? result : angularVelocity;
}

void NinjaRopeSwing::ConstrainBody(XVector3& position, XVector3& velocity, XVector3& orientation, float swingInput,
                                   const NinjaRopeTuning& tuning, NinjaRopeSurroundings& world)
{
    if (m_Points.empty())
        return;
    const XVector3 before = position;
    XVector3 from = position;
    if (m_bLengthen || m_bShorten)
        ChangeLength(from, tuning, world);
    XVector3 swung = orientation;
    XVector3 next = SwingStep(from, swung, swingInput, tuning);
    // A refused move puts the body back where it began, which makes its velocity zero; the angular
    // velocity Bend turned round carries into the next step.
    if (!Bend(next, before, tuning, world))
        next = before;
    else
        Unbend(next, tuning, world);
    // Float products, each rounded in turn (no contraction in logic code).
    velocity = (next - before) * 0.02f * 0.05f;
    position = next;
    orientation = swung;
}

void NinjaRopeSwing::ChangeLength(XVector3& position, const NinjaRopeTuning& tuning, NinjaRopeSurroundings& world)
{
    RopePoint& last = m_Points.back();
    float step = tuning.LengthenShortenRate * 20.0f;
    const XVector3 u = WeaponUnit(position - last.Position);
    const float total = TotalLength();
    float length = 0.0f;
    if (m_bLengthen) {
        // The limit is on the whole rope though only the last stretch grows: at 495 of 500 a step
        // of 10 is cut to 5. Shortening below is refused instead of cut.
        if (total + step > tuning.MaxLength)
            step = tuning.MaxLength - total;
        length = last.Length + step;
    } else {
        if (last.Length < step || tuning.MinLength > total - step)
            return;
        length = last.Length - step;
        if (length < tuning.MinBendDistFromGrib)
            return;
    }
    // Written this way round so that NaN is refused too.
    if (!(length >= 0.0f) || !std::isfinite(length))
        return;
    const XVector3 candidate = last.Position + u * length;
    XVector3 hit;
    if (world.LandBetween(candidate, last.Position, &hit) || world.Blocked(candidate, true))
        return;
    // Needs the old length, so it comes before the new one is stored.
    m_AngularVelocity = KeepMomentum(m_AngularVelocity, last.Length, length, tuning.GribMass);
    last.Length = length;
    position = candidate;
}

XVector3 NinjaRopeSwing::SwingStep(const XVector3& position, XVector3& orientation, float swingInput,
                                   const NinjaRopeTuning& tuning)
{
    if (m_Points.empty())
        return position;
    const RopePoint& last = m_Points.back();
    const float g = tuning.Gravity;
    const float h = Distance(position, last.Position);
    const float heading = orientation.y;
    // The angle is wrapped to stay within pi either way: 3.1 plus 0.1 becomes about -3.08.
    float theta = m_SwingAngle + m_AngularVelocity;
    if (theta > kPi)
        theta -= 2.0f * kPi;
    if (theta < -kPi)
        theta += 2.0f * kPi;
    if (!std::isfinite(theta))
        theta = 0.0f;
    m_SwingAngle = theta;
    // A rope of length 0 has no pendulum: gravity gives it no swing.
    const float a = last.Length != 0.0f ? 20.0f * g * ZefDetSin(theta) / last.Length : 0.0f;
    const float s = tuning.SwingAmount * swingInput * -20.0f;
    const float reach = (h * 0.001f + 1.0f) * h;
    // The push fades with distance from the point: with MinLength 20 it is about 0.91 of s at 100
    // and 0.18 at 400.
    const float e = reach != 0.0f ? (tuning.MinLength * 5.0f) / reach * s : 0.0f;
    m_AngularVelocity += e;
    // Damping works only while there is no push.
    if (e == 0.0f)
        m_AngularVelocity *= tuning.RotationDamping;
    m_AngularVelocity += 20.0f * a;
    if (!std::isfinite(m_AngularVelocity))
        m_AngularVelocity = 0.0f;
    // Looks one step ahead with the new angular velocity. At rest phi is a quarter turn, which
    // puts the body straight below the point.
    const float phi = theta + kHalfPi + m_AngularVelocity;
    float sinPhi = 0.0f, cosPhi = 0.0f, sinPsi = 0.0f, cosPsi = 0.0f;
    ZefDetSinCos(phi, sinPhi, cosPhi);
    ZefDetSinCos(heading, sinPsi, cosPsi);
    orientation = XVector3{phi + kPi, heading, 0.0f};
    return last.Position + XVector3{cosPhi * sinPsi, -sinPhi, cosPhi * cosPsi} * last.Length;
}

bool NinjaRopeSwing::Bend(const XVector3& next, const XVector3& before, const NinjaRopeTuning& tuning,
                          NinjaRopeSurroundings& world)
{
    if (world.Blocked(next, true)) {
        m_AngularVelocity *= kReverseFactor;
        return false;
    }
    RopePoint& last = m_Points.back();
    XVector3 hit;
    if (!world.LandBetween(next, last.Position, &hit))
        return true;
    // Halve toward the old position until the line to the last point is clear.
    XVector3 middle = next;
    bool clear = false;
    int32_t refinements = tuning.NumRaycastRefinements;
    if (refinements > kMaxRefinements)
        refinements = kMaxRefinements;
    // Each pass halves the remaining way back, leaving a half, then a quarter and so on, and hit
    // keeps the newest land met.
    for (int32_t i = 0; i < refinements && !clear; ++i) {
        middle = (middle + before) * 0.5f;
        XVector3 newer;
        if (world.LandBetween(middle, last.Position, &newer))
            hit = newer;
        else
            clear = true;
    }
    if (!clear)
        middle = before;
    // Moves the new point one unit from the land toward the body; equal points give no direction
    // and are left alone.
    if (middle != hit)
        hit = hit + WeaponUnit(middle - hit);
    if (Distance(hit, middle) < tuning.MinBendDistFromGrib || m_Points.size() >= kMaxPoints) {
        m_AngularVelocity *= kReverseFactor;
        return false;
    }
    const float bendLength = Distance(hit, next);
    m_AngularVelocity = KeepMomentum(m_AngularVelocity, last.Length, bendLength, tuning.GribMass);
    // The push_back below may move the vector's storage, so last is finished with first.
    last.Length = Distance(last.Position, hit);
    // Points back the way the body came, for Unbend to test against.
    last.Side = before - next;
    m_Points.push_back(RopePoint{hit, bendLength, XVector3{0.0f, 0.0f, 0.0f}});
    return true;
}

void NinjaRopeSwing::Unbend(const XVector3& next, const NinjaRopeTuning& tuning, NinjaRopeSurroundings& world)
{
    if (m_Points.size() < 2)
        return;
    RopePoint& q = m_Points[m_Points.size() - 2];
    XVector3 hit;
    if (world.LandBetween(next, q.Position, &hit))
        return;
    // The body must be back on the side it came from; without this a fresh bend could be undone in
    // the same step.
    if (XVector3::Dot(next - q.Position, q.Side) <= 0.0f)
        return;
    const float removed = m_Points.back().Length;
    m_Points.pop_back();
    const float length = Distance(next, q.Position);
    m_AngularVelocity = KeepMomentum(m_AngularVelocity, removed, length, tuning.GribMass);
    q.Length = length;
    q.Side = XVector3{0.0f, 0.0f, 0.0f};
}
