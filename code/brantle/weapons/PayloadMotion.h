#pragma once
// The payloads' own rules of motion, shared by the stepped and the predicted flight: the push of
// an explosion and how it lifts a payload, the bounce on a surface, sinking under the water, the
// skim on the water surface and the cut of a resting fuse. Deterministic float arithmetic only.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// The push of an explosion at impulseEpicentre on a payload at position: zero beyond the radius,
// otherwise (R - d) M / R along the line from the epicentre (zero when they coincide).
XVector3 PayloadExplosionImpulse(const XVector3& impulseEpicentre, float impulseRadius, float impulseMagnitude,
                                 const XVector3& position);

// The velocity change an impulse gives a payload of the mass: every impulse lifts the payload by
// at least three tenths of its strength. False (velocity untouched) without mass or impulse.
bool ApplyPayloadImpulse(XVector3* velocity, const XVector3& impulse, float mass);

struct PayloadBounceSettings
{
    float ParallelDamping = 0.0f;
    float TangentialDamping = 0.0f;
    // The bounce's minimum speed ("Bounce.MinSpeed") when the payload should stop on a slow
    // bounce; 0 otherwise.
    float MinimumSpeed = 0.0f;
};

// The velocity after a bounce on a unit normal; true when the payload still moves. With both
// dampings 0 the payload stops dead; without a minimum speed a slow bounce keeps 0.02 units/ms.
bool BouncePayload(XVector3* velocity, const XVector3& normal, const PayloadBounceSettings& settings);

// Whether a payload meeting the water skims. The angle is that of the velocity under the
// horizontal, the arcsine of u.y of the unit velocity (negative going down); it skims when that angle is
// greater than maxAngleForSkim, i.e. the descent is shallower than the limit (the data gives the
// limit as a negative angle in radians, -0.35 being a descent of about 20 degrees).
bool PayloadSkims(const XVector3& velocity, bool skimsOnWater, float minSpeedForSkim, float maxAngleForSkim);

// Sinking: the speed is capped at maxSpeed, the horizontal part fades with the square of the
// remaining speed fraction and the payload goes down at least at minSpeed.
void SinkPayloadVelocity(XVector3* velocity, float minSpeed, float maxSpeed);

// A payload that comes to rest has at most this much fuse left.
constexpr int32_t kRestingFuseLimit = 10000;
// The expiry of a resting payload, cut to kRestingFuseLimit after the origin; *cut says whether
// it was cut.
int32_t CutRestingFuse(int32_t timeOfExpiration, uint32_t origin, bool* cut);
