#pragma once
// Where the current logical camera is, for the presentation (the Gribs' looks and hiding, the
// scenes' facing rules, the weapons' first-person switch).
#include "engine/runtime/math/XVector3.h"

// The current logical camera's position; false, leaving it alone, without a camera director or
// a current camera.
bool ZNGetCameraPosition(XVector3* position);
