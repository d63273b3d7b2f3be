#pragma once
// Shot solving for the computer players: the launch velocity that carries a weapon's payload from
// the Grib to a target under the gravity and wind it will meet, checked against the land. One
// context per process; PrepareShot fills it for a weapon and a shooter, a solve leaves the chosen
// velocity, the predicted collision point and the miss distance in it. Every solve is a bounded
// search (10 speeds x 2 arcs, 3 flight times, or 10 bounce rounds of at most 10 segments), each
// try one sweep. Main thread only.
#include "code/brantle/grib/BallisticState.h"
#include "code/brantle/weapons/PayloadMotion.h"
#include "engine/runtime/math/XVector3.h"

#include <cstdint>

// One sweep of a point from start (velocity per step, acceleration per step squared) against the
// land: the hit time in steps (above steps when nothing is hit) and the point reached.
using AIShotSweepFunction = void (*)(const XVector3& start, const XVector3& velocity, const XVector3& acceleration,
                                     uint32_t steps, float* hitTime, XVector3* point);
// The surface normal at the last sweep's hit.
using AIShotNormalFunction = XVector3 (*)();

struct AIShotContext
{
    int32_t Weapon = 0;
    XVector3 Shooter = {0, 0, 0};
    XVector3 Origin = {0, 0, 0};
    float MinimumSpeed = 0.0f;
    float MaximumSpeed = 0.0f;
    BallisticState Flight;
    XVector3 Acceleration = {0, 0, 0};
    float FlightTimeStep = 1.0f;
    float SecondMultiplier = 1.0f;
    XVector3 ResultVelocity = {0, 0, 0};
    XVector3 CollisionPoint = {0, 0, 0};
    float HitTime = 0.0f;
    float MissDistance = 0.0f;
    // The fuse of a payload whose fuse the thrower cannot set (ms; 0: set by the thrower, or none):
    // such a payload goes off after this time wherever it is, so a solve by flight time plans to
    // arrive then.
    float FixedFuseMs = 0.0f;
    // Where the weapon lets its payload go, from the thrower's eye: so far ahead (towards the
    // target, where the Grib is turned to throw) and so far up.
    float LaunchAhead = 0.0f;
    float LaunchUp = 0.0f;
    // The launch origin without that offset (the shooter, at eye level when aimed from there).
    XVector3 EyeOrigin = {0, 0, 0};
    // How the weapon's payload bounces (its dampings and "Bounce.MinSpeed"); zero dampings stop it.
    PayloadBounceSettings Bounce;
};

AIShotContext& GetAIShotContext();
// The land sweep the solves use (the landscape's by default); tests install their own.
void SetAIShotSweep(AIShotSweepFunction sweep);
// The contact normal the bounces use (the land's by default); tests install their own.
void SetAIShotNormal(AIShotNormalFunction normal);

XVector3 GetWindVector();
// The weapon's speeds, gravity and wind from its property record; false when it has none.
bool PrepareShot(int32_t weapon, const XVector3& shooter, bool fromEyeLevel);
// The same from explicit values (the property record's fields and the world's data values).
void PrepareShotWith(int32_t weapon, const XVector3& shooter, const XVector3& origin, float minimumSpeed,
                     float maximumSpeed, const XVector3& acceleration);
void PrepareSuperSheepLaunch(const XVector3& shooter);
bool TestTrajectory(const XVector3& velocity, float arrivalTime);
bool TestTrajectoryToHeight(const XVector3& velocity, float height);
bool SolveBySpeedRange(const XVector3& target, float lowFraction, float highFraction);
// Flight times of 1, 2 and 3 s, the shortest first; with a fixed fuse only the fuse's own time.
bool SolveByFlightTime(const XVector3& target);
// Aims a bouncing payload so that it comes to rest at the target: the speed-range solve, then up
// to 10 rounds that follow the bounces and scale the launch velocity towards the target.
bool BounceToRest(const XVector3& target);
bool HasLineOfSight(int32_t weapon, const XVector3& shooter, const XVector3& target);
int32_t PowerUpTime(const XVector3& velocity);
float ElevationOf(const XVector3& direction);
