/*
 * Reads named values and bounds them before a panel uses them, so a caller that passes finite
 * fallbacks and limits gets finite numbers back.
 */
#include "code/brantle/hud/HudTweakValues.h"

#include "code/brantle/data/access/ZNDataValues.h"

#include <cmath>

float HudPositiveFloat(const char* name, float fallback, float most)
{
    const float v = ZNDataFloatOr(name, fallback);
    // Only a read value is limited by most; the fallback is returned as given.
    return std::isfinite(v) && v > 0.0f ? std::fmin(v, most) : fallback;
}

float HudClampedFloat(const char* name, float fallback, float least, float most)
{
    const float v = ZNDataFloatOr(name, fallback);
    return std::isfinite(v) ? std::fmax(least, std::fmin(most, v)) : fallback;
}

XVector3 HudScreenVector(const char* name, const XVector3& fallback)
{
    XVector3 v = fallback;
    (void)ZNGetDataVector(name, &v); // missing: the fallback
    auto held = [](float f) { return std::isfinite(f) ? std::fmax(-640.0f, std::fmin(640.0f, f)) : 0.0f; };
    // The fallback goes through the same limits as a read value.
    return {held(v.x), held(v.y), held(v.z)};
}
