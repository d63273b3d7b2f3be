#include "engine/kernel/script/XLuaIoLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaIoLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaIoLibrary)
ZEF_INTERFACE_ENTRY(XLuaIoLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaIoLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaIoLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    // Its files close in finalisers that the context does not count.
    context->NoteUnseenFinalisers();
    return context->OpenStandardLibrary(&luaopen_io, "io");
}
