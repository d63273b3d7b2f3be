#pragma once
// XLuaStringLibrary: Lua's string library. find, match, gmatch and gsub refuse patterns longer
// than kMaxPatternLength with a Lua error (the matcher's recursion grows with the pattern).
#include "engine/kernel/script/XLuaLibrary.h"
#include "engine/runtime/object/ZefClass.h"

#include <cstddef>

class XLuaStringLibrary : public ZefObjectBase, public XLuaLibrary
{
    ZEF_DECLARE_CLASS(XLuaStringLibrary, ZefNoParent, "{8D1AAB10-2F6B-4995-ABE2-E79ACF6D7FED}")
    ZEF_DECLARE_INTERFACES()
public:
    static constexpr size_t kMaxPatternLength = 1024;

    ZefResult Register(XLuaContext* context) override;
};
