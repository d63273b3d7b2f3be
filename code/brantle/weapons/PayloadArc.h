#pragma once
// PayloadArc: the closed-form flight of a payload that predicts its path: a position, a velocity
// and a constant acceleration taken at an origin time. Every event, impact, impulse or change of
// the land re-bases the arc at the moment it happens, so the arc is only ever evaluated forward
// from its origin. Units: world units, milliseconds.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

struct PayloadArc
{
    uint32_t OriginTime = 0;
    XVector3 Position{0.0f, 0.0f, 0.0f};
    XVector3 Velocity{0.0f, 0.0f, 0.0f};
    XVector3 Acceleration{0.0f, 0.0f, 0.0f};

    // p + v t + a t^2 / 2 at t milliseconds after the origin (a time before the origin gives the
    // origin itself: the arc never runs backwards).
    XVector3 PositionAt(uint32_t time) const;
    // v + a t.
    XVector3 VelocityAt(uint32_t time) const;
    // The same for a time measured from the origin.
    XVector3 PositionAfter(float elapsed) const;
    XVector3 VelocityAfter(float elapsed) const;
    bool IsMoving() const;
    // Takes the state at time as the new origin.
    void Rebase(uint32_t time);
};
