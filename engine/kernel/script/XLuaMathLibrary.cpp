#include "engine/kernel/script/XLuaMathLibrary.h"

#include "engine/kernel/script/XLuaContext.h"
#include "engine/runtime/math/ZefDetMath.h"

#include <lua5.1/lua.hpp>

#include <cmath>

ZEF_IMPLEMENT_CLASS(XLuaMathLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaMathLibrary)
ZEF_INTERFACE_ENTRY(XLuaMathLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaMathLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

namespace {

// math.ldexp as Lua's own, but Lua takes the exponent as an int that wraps (ldexp(1, 2^40) is
// 1 there). Past +-4096 every double scales to 0 or infinity, so the exponent is clamped there.
int CheckedLdexp(lua_State* L)
{
    const double mantissa = double(luaL_checknumber(L, 1));
    const double exponent = double(luaL_checknumber(L, 2));
    if (std::isnan(exponent))
        return luaL_argerror(L, 2, "number out of range");
    const double clamped = exponent < -4096.0 ? -4096.0 : exponent > 4096.0 ? 4096.0 : std::trunc(exponent);
    lua_pushnumber(L, std::ldexp(mantissa, int(clamped)));
    return 1;
}

// The transcendental functions of a level script give the same bits on every machine: they run
// through the engine's own single-precision implementation, never the C library's.
template <float (*F)(float)> int DetUnary(lua_State* L)
{
    lua_pushnumber(L, lua_Number(F(float(luaL_checknumber(L, 1)))));
    return 1;
}

template <float (*F)(float, float)> int DetBinary(lua_State* L)
{
    lua_pushnumber(L, lua_Number(F(float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2)))));
    return 1;
}

float DetLog10(float x)
{
    return ZefDetLog(x) * 0.4342944819f;
}

float DetSinh(float x)
{
    return 0.5f * (ZefDetExp(x) - ZefDetExp(-x));
}

float DetCosh(float x)
{
    return 0.5f * (ZefDetExp(x) + ZefDetExp(-x));
}

float DetTanh(float x)
{
    // Past |x| = 20 tanh is +-1 in single precision; the exponentials would overflow first.
    if (x > 20.0f)
        return 1.0f;
    if (x < -20.0f)
        return -1.0f;
    const float a = ZefDetExp(x);
    const float b = ZefDetExp(-x);
    return (a - b) / (a + b);
}

// math.log(x [, base]) as the library's single argument form; math.exp, math.pow and the others.
const luaL_Reg kDeterministic[] = {
    {"sin", &DetUnary<&ZefDetSin>},      {"cos", &DetUnary<&ZefDetCos>},   {"tan", &DetUnary<&ZefDetTan>},
    {"asin", &DetUnary<&ZefDetAsin>},    {"acos", &DetUnary<&ZefDetAcos>}, {"atan", &DetUnary<&ZefDetAtan>},
    {"atan2", &DetBinary<&ZefDetAtan2>}, {"exp", &DetUnary<&ZefDetExp>},   {"log", &DetUnary<&ZefDetLog>},
    {"log10", &DetUnary<&DetLog10>},     {"pow", &DetBinary<&ZefDetPow>},  {"sinh", &DetUnary<&DetSinh>},
    {"cosh", &DetUnary<&DetCosh>},       {"tanh", &DetUnary<&DetTanh>},    {nullptr, nullptr},
};

} // namespace

ZefResult XLuaMathLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    ZefResult r = context->OpenStandardLibrary(&luaopen_math, "math");
    if (ZefFailed(r))
        return r;
    lua_State* L = context->GetState();
    lua_getglobal(L, "math");
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return E_FAIL;
    }
    lua_pushcfunction(L, &CheckedLdexp);
    lua_setfield(L, -2, "ldexp");
    for (const luaL_Reg* entry = kDeterministic; entry->name != nullptr; ++entry) {
        lua_pushcfunction(L, entry->func);
        lua_setfield(L, -2, entry->name);
    }
    lua_pop(L, 1);
    return S_OK;
}
