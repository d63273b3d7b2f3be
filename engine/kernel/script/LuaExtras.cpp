#include "engine/kernel/script/LuaExtras.h"

#include <lua5.1/lua.hpp>

#include <climits>
#include <cmath>

namespace {

// Largest count an array field takes from a table; beyond it the table is refused.
constexpr double kMaxTableLength = 16777216.0;

bool IsValidIndex(lua_State* L, int index)
{
    if (index > 0)
        return index <= lua_gettop(L);
    if (index < 0 && index > LUA_REGISTRYINDEX)
        return -index <= lua_gettop(L);
    return false; // pseudo-indices name no table argument
}

} // namespace

ZefResult LuaTableLength(lua_State* L, int index, uint32_t* length)
{
    if (length == nullptr)
        return E_POINTER;
    *length = 0;
    if (L == nullptr || !IsValidIndex(L, index) || lua_type(L, index) != LUA_TTABLE)
        return E_INVALIDARG;
    int table = index > 0 ? index : lua_gettop(L) + index + 1;

    // Raw: the length of a table never runs script code (an __index of its metatable).
    lua_pushliteral(L, "n");
    lua_rawget(L, table);
    if (lua_type(L, -1) == LUA_TNUMBER) {
        double n = lua_tonumber(L, -1);
        lua_pop(L, 1);
        if (!(n >= 0.0) || n > kMaxTableLength)
            return E_INVALIDARG;
        *length = uint32_t(n);
        return S_OK;
    }
    lua_pop(L, 1);

    // Every key lua_next answers holds a non-nil value, in the array part and the hash part alike.
    double largest = 0.0;
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER) {
            double key = lua_tonumber(L, -1);
            if (key >= 1.0 && key <= kMaxTableLength && std::floor(key) == key && key > largest)
                largest = key;
        }
    }
    *length = uint32_t(largest);
    return S_OK;
}

int LuaCheckIntArgument(lua_State* L, int index)
{
    const double number = double(luaL_checknumber(L, index));
    const double whole = std::trunc(number);
    if (!(whole >= double(INT_MIN) && whole <= double(INT_MAX)))
        luaL_argerror(L, index, "number out of range");
    return int(whole);
}
