#pragma once
// The sun's position in the world, one for the whole process: the sky box sets it from its
// dome's "Sun" locator and the lens flare aims at it. Match logic (the flight drink's climb cap)
// uses only the default, so a displayed game and a headless replay agree. Main thread only.
#include "engine/runtime/math/XVector3.h"

// Where the sun stands until a dome places it.
constexpr XVector3 kZNDefaultSunPosition{0.0f, 2000.0f, -6000.0f};

XVector3 ZNGetSunPosition();
// Refuses (false, keeping the old one) a position with a coordinate that is not finite.
bool ZNSetSunPosition(const XVector3& position);
void ZNResetSunPosition();
