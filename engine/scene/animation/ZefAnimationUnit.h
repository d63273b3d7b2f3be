#pragma once
// The animation unit "XSAnim": the clip data containers, the run-time clip library, animation
// instances and the scheduler belong to it.
#include "engine/runtime/object/ZefUnit.h"

ZEF_DECLARE_UNIT(XSAnim)
