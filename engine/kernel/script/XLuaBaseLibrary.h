#pragma once
// XLuaBaseLibrary: Lua's base functions, without the ones that load code from files or text (dofile, loadfile,
// loadstring, load): level scripts run only what the data folder gives them.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaBaseLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaBaseLibrary, ZefNoParent, "{614CBEA6-8003-4364-9D6C-136B2A9A5BCD}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Register(XLuaContext* context) override;
};
