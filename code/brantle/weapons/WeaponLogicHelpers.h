#pragma once
// Small helpers the weapon logic shares: tuning values read from the data banks (with the value
// to use when a bank lacks them), the angle constants, and the zero and unit vectors.
#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/runtime/math/XVector3.h"

#include <cmath>
#include <cstdint>

constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kDegreesToRadians = kPi / 180.0f;
inline const XVector3 kZeroVector{0.0f, 0.0f, 0.0f};

// The bank's value, or the fallback when the bank lacks it (a stored NaN or infinity is kept).
inline float WeaponDataFloat(const char* name, float fallback)
{
    return ZNDataFloatOr(name, fallback);
}

inline int32_t WeaponDataInt(const char* name, int32_t fallback)
{
    return ZNDataIntOr(name, fallback);
}

// A duration in milliseconds: as WeaponDataInt, and 0 for a negative value.
inline uint32_t WeaponDataMs(const char* name, uint32_t fallback)
{
    const int32_t value = WeaponDataInt(name, int32_t(fallback));
    return value < 0 ? 0u : uint32_t(value);
}

// v scaled to unit length (by XVector3::Normalise, which leaves a zero vector as it is).
inline XVector3 WeaponUnit(const XVector3& v)
{
    XVector3 u = v;
    u.Normalise();
    return u;
}
