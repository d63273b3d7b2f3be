#pragma once
// The game's own library unit, "ZN": it starts first of the units and gets log columns of its
// own, so the game's log lines are told apart from the engine's.
#include "engine/runtime/object/ZefUnit.h"

ZEF_DECLARE_UNIT(ZN)
