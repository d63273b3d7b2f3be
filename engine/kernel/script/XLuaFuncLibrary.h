/*
 * Makes an empty library usable wherever an XLuaLibrary is expected: a context calls Register on
 * it as on the others.
 */
#pragma once
// XLuaFuncLibrary: A library slot that registers nothing.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaFuncLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaFuncLibrary, ZefNoParent, "{8E822956-C1AC-4EB4-9710-208091EB991B}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Register(XLuaContext* context) override;
};
