#pragma once
// What the cameras use to stay out of the land, out of collision objects and above the water,
// and to tell what the world camera shows. The sweeps use the one process-wide land query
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
// True when the point projects inside the world camera's view (bounds included) in front of it;
// false without a world camera.
bool IsPointOnScreen(const XVector3& point);
// Whether the active Grib is played by the computer (false without computer players).
bool IsActiveGribComputerControlled();
