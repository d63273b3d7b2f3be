/*
 * Lets a script context take Lua's table functions through the common XLuaLibrary interface, by
 * one call of Register.
 */
#pragma once
// XLuaTabLibrary: Lua's table library.
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

class XLuaTabLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaTabLibrary, ZefNoParent, "{D8CE09D1-EBC1-4F11-8363-517FA5D082B1}")
    ZEF_DECLARE_INTERFACES()
public:
    ZefResult Register(XLuaContext* context) override;
};
