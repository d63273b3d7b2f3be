/*
 * Turns a shooter's angles, position and offsets into the direction and points a weapon acts from,
 * and converts floats to integers within the 32-bit range.
 */
#include "code/brantle/weapons/WeaponGeometry.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/runtime/math/XMatrix3.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <cstdint>

XVector3 WeaponAimDirection(float pitch, float yaw, float roll)
{
    XMatrix3 rotation;
    ZefEulerToMatrix(XVector3{pitch, yaw, roll}, kRotateOrderXYZ, rotation);
    XVector3 direction{rotation.m[2][0], rotation.m[2][1], rotation.m[2][2]};
    direction.Normalise();
    return direction;
}

XVector3 WeaponEyePoint(const XVector3& position, float launchYOffset)
{
    float eyeLevel = 0.0f;
    (void)ZNGetDataFloat("Grib.EyeLevelOffset", &eyeLevel);
    return position + XVector3{0.0f, eyeLevel + launchYOffset, 0.0f};
}

XVector3 WeaponOffsetPoint(const XVector3& eye, const XVector3& direction, const XVector3& offset)
{
    return eye + XVector3{direction.x * offset.x, direction.y * offset.y, direction.z * offset.z};
}

int32_t WeaponTruncate(float value)
{
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2^31, so anything above it would make the cast
    // undefined. NaN had to leave first, as it fails both range tests and would reach the cast.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return int32_t(value);
}
