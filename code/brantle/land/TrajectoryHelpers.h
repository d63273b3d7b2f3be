#pragma once
// Small vector operations used with the land and collision sweeps: finite and zero checks, the
// bounce and slide of a velocity on a contact normal, headings on the ground plane, and a
// perpendicular. Headings are
// the second angle of an "Orientation"; a heading's facing is (sin heading, 0, cos heading).
// Deterministic: the angles come from the engine's own trigonometry.
#include "engine/runtime/math/XVector3.h"

#include <cmath>

// True when no component is infinite or NaN.
inline bool IsFiniteVector(const XVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// True when every component is zero (either sign).
inline bool IsZeroVector(const XVector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

// Bounce (velocity against a unit normal) or leave (velocity along it). Moving away: below the
// minimum speed the velocity stops, otherwise it leaves along the normal at its speed times the
// restitution. Moving in: the normal part reverses, scaled by the restitution, the tangential
// part is scaled by the friction factor, and a result below the minimum speed stops, as does one
// that is not finite.
void ReflectOffSurface(XVector3* velocity, const XVector3& normal, float restitution, float friction,
                       float minimumSpeed);
// The heading of a direction's ground projection, in (-pi, pi]; 0 for a vertical or empty one.
float YawFromDirection(const XVector3& direction);
// (sin angle, 0, cos angle); (0, 0, 1) for an angle that is not finite.
void DirectionFromYaw(float angle, XVector3* out);
// A vector perpendicular to v: (1, 0, 0) x v when x is v's smallest component in size, otherwise
// (0, 1, 0) x v; the zero vector for a v that is not finite.
void PerpendicularVector(const XVector3& v, XVector3* out);
