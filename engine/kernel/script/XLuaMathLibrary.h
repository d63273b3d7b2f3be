/*
 * Declares the library class whose Register opens Lua's math table, then replaces ldexp and the
 * transcendental functions in it.
 */
#pragma once
// XLuaMathLibrary: Lua's math library.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaMathLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaMathLibrary, ZefNoParent, "{F865CFEF-2706-4AF1-8F49-B1D10B4BDD96}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Register(XLuaContext* context) override;
};
