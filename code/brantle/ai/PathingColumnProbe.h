#pragma once
// What the path graph asks of the land when it measures a column: one straight sweep downwards.
// The match uses the landscape's sweeps (LandColumnProbe); tests hand the graph a land of their own.
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

struct PathingSweepHit
{
    bool Hit = false;
    float Height = 0.0f;
    // The y of the unit contact normal, and whether the surface is slippy.
    float NormalY = 1.0f;
    bool Slippy = false;
};

class PathingColumnProbe
{
public:
    // A point from start with the velocity (per step) over this many steps, no collision objects.
    virtual PathingSweepHit SweepDown(const XVector3& start, const XVector3& velocity, uint32_t steps) = 0;

protected:
    ~PathingColumnProbe() = default;
};

// The landscape's sweeps (TrajectorySweep, the contact normal and the slippy frames).
PathingColumnProbe& GetLandColumnProbe();
