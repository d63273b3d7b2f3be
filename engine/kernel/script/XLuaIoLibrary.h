#pragma once
// XLuaIoLibrary: Lua's io library, for tools. Level scripts never get it.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaIoLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaIoLibrary, ZefNoParent, "{FFCDFAB0-C3D8-4492-AA2C-9CA94910D9C7}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Register(XLuaContext* context) override;
};
