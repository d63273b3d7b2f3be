#pragma once
// The identity interface: the first three operations of every engine object and interface.
// Interfaces derive singly from XUnknown (so an interface pointer is also an XUnknown pointer)
// and declare `static constexpr ZefGuid kIid`.
#include "engine/runtime/base/ZefTypes.h"

class XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{00000000-0000-0000-C000-000000000046}");

    // Answers the interface asked for, AddRef'd, in *out (null on failure).
    virtual ZefResult QueryInterface(const ZefGuid& iid, void** out) = 0;
    // Returns the count read before the increment.
    virtual int AddRef() = 0;
    // Returns the count after the decrement; at 0 the object is gone.
    virtual int Release() = 0;

protected:
    ~XUnknown() = default;
};
