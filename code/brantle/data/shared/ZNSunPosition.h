#pragma once
// The sun's position in the world, one for the whole process: the sky box sets it from its
// dome's "Sun" locator, the lens flare aims at it and the flight drink caps its climb at its
// height. Main thread only.
#include "engine/runtime/math/XVector3.h"

// Where the sun stands until a dome places it.
constexpr XVector3 kZNDefaultSunPosition{0.0f, 2000.0f, -6000.0f};

XVector3 ZNGetSunPosition();
// Refuses (false, keeping the old one) a position with a coordinate that is not finite.
bool ZNSetSunPosition(const XVector3& position);
void ZNResetSunPosition();
