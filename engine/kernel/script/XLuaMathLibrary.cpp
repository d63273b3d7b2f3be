#include "engine/kernel/script/XLuaMathLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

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
    lua_pop(L, 1);
    return S_OK;
}
