#include "engine/kernel/script/LuaLogicRandom.h"

#include "engine/kernel/script/LuaExtras.h"
#include "engine/runtime/math/ZefRandom.h"

#include <cmath>
#include <lua5.1/lua.hpp>

namespace {

// One step of the logic generator as a fraction in [0, 1). The whole state word is used: the
// generator's low bits repeat with short periods, its high bits carry the quality.
lua_Number DrawFraction()
{
    return lua_Number(ZefLogicRandom()) / 4294967296.0;
}

int LogicRandom(lua_State* L)
{
    // Arguments are checked before the draw, so a refused call leaves the generator as it was.
    switch (lua_gettop(L)) {
    case 0:
        lua_pushnumber(L, DrawFraction());
        return 1;
    case 1: {
        int upper = LuaCheckIntArgument(L, 1);
        luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(L, std::floor(DrawFraction() * upper) + 1);
        return 1;
    }
    case 2: {
        int lower = LuaCheckIntArgument(L, 1);
        int upper = LuaCheckIntArgument(L, 2);
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        // The width is taken as a floating number: upper - lower + 1 can pass the int range.
        lua_Number width = lua_Number(upper) - lua_Number(lower) + 1;
        lua_pushnumber(L, std::floor(DrawFraction() * width) + lower);
        return 1;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
}

int IgnoreSeed(lua_State* L)
{
    // The logic generator's state is part of the validated match: only the game seeds it.
    (void)luaL_checknumber(L, 1);
    return 0;
}

} // namespace

ZefResult LuaUseLogicRandom(lua_State* L)
{
    if (L == nullptr)
        return E_POINTER;
    lua_getglobal(L, "math");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return E_FAIL;
    }
    lua_pushcfunction(L, &LogicRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, &IgnoreSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
    return S_OK;
}
