#include "engine/kernel/script/XLuaBaseLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaBaseLibrary, "XLuaBaseLibrary", "{614CBEA6-8003-4364-9D6C-136B2A9A5BCD}", nullptr,
                    kZefKindGeneric, nullptr)

ZEF_BEGIN_INTERFACE_MAP(XLuaBaseLibrary)
ZEF_INTERFACE_ENTRY(XLuaBaseLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaBaseLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaBaseLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    ZefResult r = context->OpenStandardLibrary(&luaopen_base, "");
    if (ZefFailed(r))
        return r;
    // Loading code is the script service's business: it takes files from the data folder only.
    // newproxy goes too: its userdata can carry a __gc of the script's own, which would run
    // inside whatever engine call happens to collect, outside any protected call.
    static const char* const kRemoved[] = {"dofile", "loadfile", "loadstring", "load", "newproxy"};
    lua_State* L = context->GetState();
    for (const char* name : kRemoved) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    return S_OK;
}
