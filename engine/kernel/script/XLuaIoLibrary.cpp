#include "engine/kernel/script/XLuaIoLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaIoLibrary, "XLuaIoLibrary", "{FFCDFAB0-C3D8-4492-AA2C-9CA94910D9C7}", nullptr, kZefKindGeneric,
                    nullptr)

ZEF_BEGIN_INTERFACE_MAP(XLuaIoLibrary)
ZEF_INTERFACE_ENTRY(XLuaIoLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaIoLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaIoLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    return context->OpenStandardLibrary(&luaopen_io, "io");
}
