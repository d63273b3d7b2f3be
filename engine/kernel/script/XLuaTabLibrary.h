#pragma once
// XLuaTabLibrary: Lua's table library.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaTabLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaTabLibrary)
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr ZefGuid kClassGuid = ZefMakeGuid("{D8CE09D1-EBC1-4F11-8363-517FA5D082B1}");

    ZefResult Register(XLuaContext* context) override;
};
