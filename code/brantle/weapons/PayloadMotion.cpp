/*
 * Stateless rules that turn a velocity, a normal or a time into a new value, so a stepped and a
 * predicted flight get the same answer from the same input. An explosion's push is first worked
 * out as an impulse and then applied with the payload's mass; bounce, skim and sinking act on the
 * velocity alone. Tests written as a negated comparison also send a NaN to the early return.
 */
#include "code/brantle/weapons/PayloadMotion.h"

#include "code/brantle/land/TrajectoryHelpers.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

namespace {

// Slower than this, a bounce that does not stop the payload still keeps it moving.
constexpr float kSlowestBounce = 0.02f;

} // namespace

XVector3 PayloadExplosionImpulse(const XVector3& impulseEpicentre, float impulseRadius, float impulseMagnitude,
                                 const XVector3& position)
{
    const XVector3 zero{0.0f, 0.0f, 0.0f};
    const XVector3 away = position - impulseEpicentre;
    const float distance = away.Length();
    if (!(impulseRadius > 0.0f) || !(distance < impulseRadius) || distance <= 0.0f)
        return zero;
    // With R = 100, M = 2 and d = 25 the strength is 75 * 2 / 100 = 1.5; dividing by the distance
    // as well makes the returned vector exactly that long.
    const float strength = (impulseRadius - distance) * impulseMagnitude / impulseRadius;
    return away * (strength / distance);
}

bool ApplyPayloadImpulse(XVector3* velocity, const XVector3& impulse, float mass)
{
    const XVector3 zero{0.0f, 0.0f, 0.0f};
    if (!(mass > 0.0f) || impulse == zero)
        return false;
    // An impulse of (10, 0, 0) on mass 2 adds 5 to x and 1.5 to y; a downward impulse is replaced
    // by the lift too.
    const float lift = 0.3f * impulse.Length();
    velocity->x += impulse.x / mass;
    velocity->z += impulse.z / mass;
    velocity->y += (impulse.y > lift ? impulse.y : lift) / mass;
    return true;
}

bool BouncePayload(XVector3* velocity, const XVector3& normal, const PayloadBounceSettings& settings)
{
    const XVector3 zero{0.0f, 0.0f, 0.0f};
    if (settings.ParallelDamping == 0.0f && settings.TangentialDamping == 0.0f) {
        *velocity = zero;
        return false;
    }
    ReflectOffSurface(velocity, normal, settings.ParallelDamping, settings.TangentialDamping, settings.MinimumSpeed);
    // A rebound at 0.01 is doubled to 0.02; one of exactly zero has no direction to scale and
    // counts as stopped.
    if (settings.MinimumSpeed == 0.0f && *velocity != zero) {
        const float speed = velocity->Length();
        if (speed < kSlowestBounce && speed > 0.0f)
            *velocity = *velocity * (kSlowestBounce / speed);
    }
    return *velocity != zero;
}

bool PayloadSkims(const XVector3& velocity, bool skimsOnWater, float minSpeedForSkim, float maxAngleForSkim)
{
    if (!skimsOnWater)
        return false;
    const float speed = velocity.Length();
    if (!(speed > minSpeedForSkim) || speed <= 0.0f)
        return false;
    float sine = velocity.y / speed;
    // Rounding can carry the quotient just past 1, outside the arcsine's domain.
    sine = sine > 1.0f ? 1.0f : (sine < -1.0f ? -1.0f : sine);
    return ZefDetAsin(sine) > maxAngleForSkim;
}

void SinkPayloadVelocity(XVector3* velocity, float minSpeed, float maxSpeed)
{
    const float length = velocity->Length();
    float speed = length < maxSpeed ? length : maxSpeed;
    if (!(speed > 0.0f))
        speed = 0.0f;
    if (speed > 0.0f && length > 0.0f)
        *velocity = *velocity * (speed / length);
    // A zero or broken maximum sinks at the minimum speed straight down.
    const float fraction = maxSpeed > 0.0f ? speed / maxSpeed : 0.0f;
    // At speed 0.1 with a maximum of 0.4 the fraction is 0.25, so the horizontal part keeps a
    // sixteenth.
    velocity->x *= fraction * fraction;
    velocity->z *= fraction * fraction;
    const float down = std::fabs(velocity->y) * fraction;
    velocity->y = -(down > minSpeed ? down : minSpeed);
}

int32_t CutRestingFuse(int32_t timeOfExpiration, uint32_t origin, bool* cut)
{
    // Summed in 64 bits, as the origin is unsigned. Origin 50000 cuts an expiry of 65000 to 60000;
    // an expiry of -1 stays.
    const int64_t limit = static_cast<int64_t>(origin) + kRestingFuseLimit;
    *cut = false;
    if (static_cast<int64_t>(timeOfExpiration) > limit && limit <= INT32_MAX) {
        *cut = true;
        return static_cast<int32_t>(limit);
    }
    return timeOfExpiration;
}
