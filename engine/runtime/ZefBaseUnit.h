#pragma once
// "XBase": the runtime's own unit. Other parts of the runtime add their initialisers to it with
// ZEF_UNIT_INITIALIZER(XBase, ...).
#include "engine/runtime/object/ZefUnit.h"

ZEF_DECLARE_UNIT(XBase)
