#include "engine/kernel/script/XLuaMathLibrary.h"

#include "engine/kernel/script/XLuaContext.h"

#include <lua5.1/lua.hpp>

ZEF_IMPLEMENT_CLASS(XLuaMathLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaMathLibrary)
ZEF_INTERFACE_ENTRY(XLuaMathLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaMathLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaMathLibrary::Register(XLuaContext* context)
{
    if (context == nullptr)
        return E_POINTER;
    return context->OpenStandardLibrary(&luaopen_math, "math");
}
