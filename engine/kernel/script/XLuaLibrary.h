#pragma once
// XLuaLibrary: what a script context asks of the libraries it is given: each one registers its
// functions (or opens one of Lua's own libraries) into the context's Lua state.
#include "engine/runtime/base/XUnknown.h"

class XLuaContext;

class XLuaLibrary : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{7DE84F2A-860F-426D-8744-CA440849FE40}");

    virtual ZefResult Register(XLuaContext* context) = 0;

protected:
    ~XLuaLibrary() = default;
};
