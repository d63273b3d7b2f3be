/*
 * Declares a library object whose Register opens Lua's string functions.
 */
#pragma once
// XLuaStringLibrary: Lua's string library.
#include "engine/kernel/XLuaLibrary.h"
#include "engine/runtime/ZefClass.h"

class XLuaStringLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaStringLibrary)
    ZEF_DECLARE_INTERFACES()
public:
    // ZEF_IMPLEMENT_CLASS is given the same GUID, so change both together.
    static constexpr ZefGuid kClassGuid = ZefMakeGuid("{8D1AAB10-2F6B-4995-ABE2-E79ACF6D7FED}");

    ZefResult Register(XLuaContext* context) override;
};
