/*
 * Opens Lua's standard string library in a given context under the name "string", and supplies the
 * class and interface tables for the object that does so.
 */
#include "engine/kernel/XLuaStringLibrary.h"

#include "engine/kernel/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaStringLibrary, "XLuaStringLibrary", "{8D1AAB10-2F6B-4995-ABE2-E79ACF6D7FED}", nullptr,
                    kZefKindGeneric, nullptr)

ZEF_BEGIN_INTERFACE_MAP(XLuaStringLibrary)
ZEF_INTERFACE_ENTRY(XLuaStringLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaStringLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaStringLibrary::Register(XLuaContext* context)
{
    // Refused here because the context is dereferenced next.
    if (context == nullptr)
        return E_POINTER;
    return context->OpenStandardLibrary(&luaopen_string, "string");
}
