#pragma once
// XLuaZefLibrary: A library slot that is not implemented: Register answers E_NOTIMPL.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaZefLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaZefLibrary, ZefNoParent, "{A41623A3-A435-4E5A-AE3A-B3FACDB2894A}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Register(XLuaContext* context) override;
};
