/*
 * Opens Lua's debug library in a context by handing its opener, luaopen_debug, to that context.
 */
#include "engine/kernel/script/XLuaDbLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaDbLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaDbLibrary)
ZEF_INTERFACE_ENTRY(XLuaDbLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaDbLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaDbLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    // The context's result is returned unchanged, so a failed open reaches Register's caller.
    return context->OpenStandardLibrary(&luaopen_debug, "debug");
}
