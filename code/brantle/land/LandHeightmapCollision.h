#pragma once
// What the land queries ask of the heightmap terrain around the land frames. The heightmap
// installs an implementation while it exists; without one a level has no terrain, and every
// sweep and sphere test skips it. Main thread only.
#include "engine/runtime/math/XVector3.h"

class LandHeightmapCollision
{
public:
    // Sweeps the current LandCollisionQuery's path (world start, scaled velocity and acceleration,
    // StepHorizon steps of TimeScale) against the terrain. A hit whose truncated step time is below
    // the record's HitStep replaces the record's hit, with HitFrame kHeightmapFrameIndex. True
    // after any hit, whether or not it improved the record.
    virtual bool SweepTrajectory() = 0;
    // Stores the unit surface normal at the last contact into the record (SetNormal).
    virtual void ComputeNormal() = 0;
    // True when the sphere meets the terrain.
    virtual bool TouchesSphere(const XVector3& centre, float radius) = 0;

protected:
    ~LandHeightmapCollision() = default;
};

// The installed terrain, or null.
LandHeightmapCollision* GetLandHeightmapCollision();
void SetLandHeightmapCollision(LandHeightmapCollision* heightmap);
