#include "engine/kernel/script/XLuaZefLibrary.h"

ZEF_IMPLEMENT_CLASS(XLuaZefLibrary, "XLuaZefLibrary", "{A41623A3-A435-4E5A-AE3A-B3FACDB2894A}", nullptr,
                    kZefKindGeneric, nullptr)

ZEF_BEGIN_INTERFACE_MAP(XLuaZefLibrary)
ZEF_INTERFACE_ENTRY(XLuaZefLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaZefLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaZefLibrary::Register(XLuaContext* context)
{
    (void)context;
    return E_NOTIMPL;
}
