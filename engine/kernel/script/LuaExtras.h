#pragma once
// Engine additions to the Lua library: the table length the script bindings use when they fill
// an array field from a table, and the integer arguments of the library functions the engine
// checks itself.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

struct lua_State;

// Length of the table at the stack index: its "n" field when that is a number, otherwise the
// largest positive integer key holding a value (so holes do not cut the table short), 0 for an
// empty table. E_INVALIDARG (length 0) for an index outside the stack or a value that is not a
// table; the stack is left as it was in every case.
ZefResult LuaTableLength(lua_State* L, int index, uint32_t* length);

// The number argument at the index as an int, truncated toward zero as Lua's own luaL_checkint
// does (numeric strings count too). Lua itself lets a number outside the int range wrap, so
// that, say, select(2^32 + 1, ...) acts as select(1, ...): here NaN, infinities and numbers
// outside the int range raise "bad argument #n (number out of range)" instead.
int LuaCheckIntArgument(lua_State* L, int index);
