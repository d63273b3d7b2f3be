/*
 * Opens Lua's table library in the given context's state and hands back that result; a null
 * context answers E_POINTER before anything is opened.
 */
#include "engine/kernel/script/XLuaTabLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaTabLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaTabLibrary)
ZEF_INTERFACE_ENTRY(XLuaTabLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaTabLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaTabLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    return context->OpenStandardLibrary(&luaopen_table, "table");
}
