#pragma once
// What the cameras use to stay out of the land, out of collision objects and above the water,
// and to tell what the logical eye shows. The sweeps use the one process-wide land query
// (main thread only).
#include "code/brantle/land/OrientedBox.h"
#include "engine/runtime/math/XVector3.h"

// True when a sweep from one point to the other meets no land.
bool HasLineOfSight(const XVector3& from, const XVector3& to);
// Moves the position to where the land first blocks the line from the target towards it.
void PullCameraOutOfLand(XVector3* position, const XVector3& target);
// Moves the position in front of the first collision object on the line from the target.
void PullCameraOutOfObjects(XVector3* position, const XVector3& target);
// Moves the position onto the water surface when the line from the target to it crosses it.
void ClipCameraAtWaterLevel(XVector3* position, const XVector3& target);
// The three above: water, land, then objects.
void ConstrainCameraPosition(XVector3* position, const XVector3& target);
class XCamera;

// The logical eye: where the world camera would be from the match's own cameras alone (no shake,
// no spectator, free or model camera, one frustum for every screen). What the match asks about the
// view (is a point in it, can it be seen) reads it, never the world camera, which is each
// machine's own. The camera manager installs it while it lives; null otherwise.
void SetCameraLogicalEye(XCamera* eye);
XCamera* GetCameraLogicalEye();
// True when the point projects inside the logical eye's view (bounds included) in front of it;
// false without one.
bool IsPointOnScreen(const XVector3& point);
// The same for the given camera.
bool IsPointOnCameraScreen(XCamera& camera, const XVector3& point);
// Whether the active Grib is played by the computer (false without computer players).
bool IsActiveGribComputerControlled();
