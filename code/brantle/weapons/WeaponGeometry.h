#pragma once
// Where a gun or melee weapon acts from, and in which direction: the shooter's eye (its position
// raised by "Grib.EyeLevelOffset" and the weapon's own launch height), the local axis (0, 0, 1)
// turned by (pitch, yaw, roll) in the first rotation order, and the eye moved along that
// direction by the weapon's offset, component by component.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// The unit direction of the Euler angles (radians).
XVector3 WeaponAimDirection(float pitch, float yaw, float roll);
// The eye point of a Grib at the position, before the offset.
XVector3 WeaponEyePoint(const XVector3& position, float launchYOffset);
// The eye moved along the direction by the offset, component by component.
XVector3 WeaponOffsetPoint(const XVector3& eye, const XVector3& direction, const XVector3& offset);
// Truncates toward zero into a 32-bit integer, saturating; NaN gives 0.
int32_t WeaponTruncate(float value);
