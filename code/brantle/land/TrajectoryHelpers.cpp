#include "code/brantle/land/TrajectoryHelpers.h"

#include "engine/runtime/math/ZefDetMath.h"

#include <algorithm>
#include <cmath>

void ReflectOffSurface(XVector3* velocity, const XVector3& normal, float restitution, float friction,
                       float minimumSpeed)
{
    XVector3& v = *velocity;
    const float d = XVector3::Dot(v, normal);
    if (d > 0.0f) {
        const float speed = v.Length();
        v = speed < minimumSpeed ? XVector3{0, 0, 0} : normal * (speed * restitution);
    } else {
        const XVector3 along = normal * d;
        v = (v - along) * friction - along * restitution;
        if (v.LengthSquared() < minimumSpeed * minimumSpeed)
            v = {0, 0, 0};
    }
    // A bounce of values that are not finite, or that overflow, stops the body.
    if (!IsFiniteVector(v))
        v = {0, 0, 0};
}

float YawFromDirection(const XVector3& direction)
{
    const float ground = direction.x * direction.x + direction.z * direction.z;
    if (!(ground > 0.0f) || !std::isfinite(ground))
        return 0.0f;
    const float length = std::sqrt(ground);
    const float x = direction.x / length, z = std::clamp(direction.z / length, -1.0f, 1.0f);
    const float angle = ZefDetAcos(z);
    return x >= 0.0f ? angle : -angle;
}

void DirectionFromYaw(float angle, XVector3* out)
{
    // An angle that is not finite faces as heading 0 does.
    float sine = 0.0f, cosine = 1.0f;
    if (std::isfinite(angle))
        ZefDetSinCos(angle, sine, cosine);
    *out = {sine, 0.0f, cosine};
}

void PerpendicularVector(const XVector3& v, XVector3* out)
{
    // A vector that is not finite has no direction to be perpendicular to, like the zero one.
    if (!IsFiniteVector(v)) {
        *out = {0.0f, 0.0f, 0.0f};
        return;
    }
    const float ax = std::fabs(v.x), ay = std::fabs(v.y), az = std::fabs(v.z);
    if (ax <= ay && ax <= az)
        *out = {0.0f, -v.z, v.y};
    else
        *out = {v.z, 0.0f, -v.x};
}
