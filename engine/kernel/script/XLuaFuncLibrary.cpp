/*
 * Provides a library that can be registered like the others but adds nothing to the context.
 */
#include "engine/kernel/script/XLuaFuncLibrary.h"

ZEF_IMPLEMENT_CLASS(XLuaFuncLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaFuncLibrary)
ZEF_INTERFACE_ENTRY(XLuaFuncLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaFuncLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaFuncLibrary::Register(XLuaContext* context)
{
    (void)context;
    // Succeeds even for a null context, since the pointer is never used.
    return S_OK;
}
