/*
 * Holds the one movement table and refills it from named tuning values, turning heights, distances
 * and degrees into launch speeds, cosines and squared speeds. The ground values are read first and
 * need no gravity; the launch speeds depend on it, and each along speed needs JumpUp worked out
 * before it.
 */
#include "code/brantle/grib/GribMovementTweaks.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <cmath>

namespace {

GribMovementTweaks gTweaks;

// sqrt of a value that a broken tweak may make negative: 0 then, never NaN.
float SafeSqrt(float v)
{
    return v > 0.0f ? std::sqrt(v) : 0.0f;
}

// The horizontal speed that covers the distance in the ordinary jump's flight time.
float AlongSpeed(float distance, float jumpUp, float gravity)
{
    // Rising and falling back takes -2 x up / gravity: 0.5 up at -0.0005 lasts 2000 ms, so a
    // distance of 100 needs 0.05.
    const float flightTime = -2.0f * jumpUp / gravity;
    return flightTime > 0.0f ? distance / flightTime : 0.0f;
}

} // namespace

GribMovementTweaks& GetGribMovementTweaks()
{
    return gTweaks;
}

bool GribShouldNotSlipOnLand(float normalY, uint8_t kind)
{
    // For a unit normal normalY is the cosine of the slope, so larger means flatter: with the
    // starting table 0.7 holds on default ground (0.6) and slips on slippy (0.97).
    return normalY > gTweaks.SlideCosine[GribSurfaceKind(kind)];
}

void ReadGribMovementTweaks()
{
    GribMovementTweaks& t = gTweaks;
    const float g = ZNDataFloatOr("Gravity", -0.0005f);
    const char* const angles[] = {"ZNGrib.SlideAngle_Default", "ZNGrib.SlideAngle_Slippy"};
    const char* const friction[] = {"ZNGrib.SlideFriction_Default", "ZNGrib.SlideFriction_Slippy"};
    const char* const start[] = {"ZNGrib.StartSlideVel_Default", "ZNGrib.StartSlideVel_Slippy"};
    const char* const stop[] = {"ZNGrib.StopSlideVel_Default", "ZNGrib.StopSlideVel_Slippy"};
    for (int k = 0; k < kGribSurfaceKinds; ++k) {
        float angle = 0.0f;
        if (ZefSucceeded(ZNGetDataFloat(angles[k], &angle)))
            t.SlideCosine[k] = ZefDetCos(angle * 3.1415927f / 180.0f);
        float speed = 0.0f;
        if (ZefSucceeded(ZNGetDataFloat(start[k], &speed)))
            t.StartSlideSpeedSquared[k] = speed * speed;
        if (ZefSucceeded(ZNGetDataFloat(stop[k], &speed)))
            t.StopSlideSpeedSquared[k] = speed * speed;
        t.SlideFriction[k] = ZNDataFloatOr(friction[k], t.SlideFriction[k]);
    }
    // Written as a negation so that a NaN gravity leaves here too; the launch speeds and
    // aftertouch then keep what they held.
    if (!(g < 0.0f)) // no gravity gives no jumps rather than infinite speeds
        return;
    // From v x v = 2 x g x height: a height of 40 at -0.0005 gives the root of 0.04, which is 0.2.
    t.JumpUp = SafeSqrt(-2.0f * g * ZNDataFloatOr("ZNGrib.JumpHeight", 0.0f));
    t.JumpAlong = AlongSpeed(ZNDataFloatOr("ZNGrib.JumpDistance", 0.0f), t.JumpUp, g);
    t.FlipUp = SafeSqrt(-2.0f * g * ZNDataFloatOr("ZNGrib.ForwardFlipHeight", 0.0f));
    t.FlipAlong = AlongSpeed(ZNDataFloatOr("ZNGrib.ForwardFlipDistance", 0.0f), t.JumpUp, g);
    t.BackflipUp = SafeSqrt(-2.0f * g * ZNDataFloatOr("ZNGrib.BackflipHeight", 0.0f));
    t.BackflipAlong = AlongSpeed(ZNDataFloatOr("ZNGrib.BackflipDistance", 0.0f), t.JumpUp, g);
    t.VerticalUp = SafeSqrt(-2.0f * g * ZNDataFloatOr("ZNGrib.VerticalJumpHeight", 0.0f));
    t.AftertouchStrength = ZNDataFloatOr("ZNGrib.AftertouchStrength", t.AftertouchStrength);
    t.AftertouchStrengthSquared = t.AftertouchStrength * t.AftertouchStrength;
    t.AftertouchDelta = ZNDataFloatOr("ZNGrib.AftertouchDelta", t.AftertouchDelta);
}
