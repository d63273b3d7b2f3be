#pragma once
// XLuaFuncLibrary: A library slot that registers nothing.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaFuncLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaFuncLibrary)
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kClassGuid = ZefMakeGuid("{8E822956-C1AC-4EB4-9710-208091EB991B}");

    ZefResult Register(XLuaContext* context) override;
};
