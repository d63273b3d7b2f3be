#include "engine/kernel/script/XLuaFuncLibrary.h"

ZEF_IMPLEMENT_CLASS(XLuaFuncLibrary, "XLuaFuncLibrary", "{8E822956-C1AC-4EB4-9710-208091EB991B}", nullptr,
                    kZefKindGeneric, nullptr)

ZEF_BEGIN_INTERFACE_MAP(XLuaFuncLibrary)
ZEF_INTERFACE_ENTRY(XLuaFuncLibrary, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XLuaFuncLibrary, XLuaLibrary)
ZEF_END_INTERFACE_MAP()

ZefResult XLuaFuncLibrary::Register(XLuaContext* context)
{
    (void)context;
    return S_OK;
}
