#pragma once
// Random numbers for level scripts. Lua's own math.random draws from the C library's rand(), a
// process-wide state no other machine of a network game shares; level scripts draw from the
// logic generator instead, whose state every machine keeps in step, and may not reseed it.
#include "engine/runtime/base/ZefTypes.h"

struct lua_State;

// Replaces math.random and math.randomseed in the state's math table (which must be open).
// math.random keeps Lua's calling forms, ranges and errors: () gives [0, 1), (m) an integer in
// [1, m], (m, n) an integer in [m, n]; each call takes one step of the logic generator.
// math.randomseed checks its argument as Lua's does and changes nothing.
// E_POINTER without a state, E_FAIL when the math table is missing.
ZefResult LuaUseLogicRandom(lua_State* L);
