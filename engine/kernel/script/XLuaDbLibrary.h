#pragma once
// XLuaDbLibrary: Lua's debug library, for tools. Level scripts never get it.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaDbLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaDbLibrary, ZefNoParent, "{1C57B000-00EB-4CA1-955F-F73AD9E13F41}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Register(XLuaContext* context) override;
};
