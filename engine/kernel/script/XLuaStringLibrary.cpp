#include "engine/kernel/script/XLuaStringLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaStringLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaStringLibrary)
ZEF_INTERFACE_ENTRY(XLuaStringLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaStringLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

namespace {

// Lua's pattern matcher recurses once per pattern item without a depth limit, so a long enough
// pattern overflows the stack. Patterns longer than this are refused with a Lua error.
constexpr size_t kMaxPatternLength = XLuaStringLibrary::kMaxPatternLength;

// Checks the pattern (argument 2), then calls the library's own function (upvalue 1) with
// every argument and hands back all its results.
int GuardedPatternCall(lua_State* L)
{
    size_t length = 0;
    if (lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER)
        lua_tolstring(L, 2, &length);
    if (length > kMaxPatternLength)
        return luaL_error(L, "pattern too long (%d characters, at most %d)", int(length), int(kMaxPatternLength));
    int arguments = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, arguments, LUA_MULTRET);
    return lua_gettop(L);
}

} // namespace

ZefResult XLuaStringLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    ZefResult r = context->OpenStandardLibrary(&luaopen_string, "string");
    if (ZefFailed(r))
        return r;
    // The pattern functions are wrapped in place: s:find(p) reaches them through the same table.
    lua_State* L = context->GetState();
    lua_getglobal(L, "string");
    if (lua_type(L, -1) != LUA_TTABLE) {
        lua_pop(L, 1);
        return E_FAIL;
    }
    for (const char* name : {"find", "match", "gmatch", "gsub"}) {
        lua_getfield(L, -1, name);
        lua_pushcclosure(L, &GuardedPatternCall, 1);
        lua_setfield(L, -2, name);
    }
    lua_pop(L, 1);
    return S_OK;
}
