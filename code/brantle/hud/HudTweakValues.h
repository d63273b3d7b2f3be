#pragma once
// The HUD's tunable places and sizes, read from the HUD bank and held to what the 640 x 480 HUD
// space can show: a modder's zero, negative, huge or not-a-number value falls back or is clamped.
#include "engine/runtime/math/XVector3.h"

// A size or time that must be positive: the value, at most most; the fallback when it is not a
// positive number or missing.
float HudPositiveFloat(const char* name, float fallback, float most);
// The value held to [least, most]; the fallback when it is not a number or missing.
float HudClampedFloat(const char* name, float fallback, float least, float most);
// A place in HUD space: each part held to +-640 (not a number: 0); the fallback when missing.
XVector3 HudScreenVector(const char* name, const XVector3& fallback);
