#include "engine/kernel/script/XLuaTabLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaTabLibrary, "XLuaTabLibrary", "{D8CE09D1-EBC1-4F11-8363-517FA5D082B1}", nullptr,
                    kZefKindGeneric, nullptr)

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
