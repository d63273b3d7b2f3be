#pragma once
// "XBase": the runtime's own unit. Other parts of the runtime add their initialisers to it with
// ZEF_UNIT_INITIALIZER(XBase, ...) (declared in ZefEngineUnits.h).
#include "engine/runtime/object/ZefEngineUnits.h"
