/*
 * Fills a library slot without adding functions: Register ignores the context, even a null one,
 * and answers E_NOTIMPL.
 */
#include "engine/kernel/script/XLuaZefLibrary.h"

ZEF_IMPLEMENT_CLASS(XLuaZefLibrary, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XLuaZefLibrary)
ZEF_INTERFACE_ENTRY(XLuaZefLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaZefLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaZefLibrary::Register(XLuaContext* context)
{
    (void)context;
    return E_NOTIMPL;
}
