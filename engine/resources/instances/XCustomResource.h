#pragma once
// XCustomResource: what a custom instance asks of its resource: the node the game built for it
// and the resource's flags (bit 0: each instance shows a copy of the node).
#include "engine/runtime/base/XUnknown.h"

#include <cstdint>

class XNode;

class XCustomResource : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{5f0e6a61-2c44-4d4b-9a3e-0d8f4b7f1c21}");
    static constexpr uint16_t kFlagCopyPerInstance = 1;

    // No reference added; null before the load function handed one over.
    virtual XNode* GetRootNode() = 0;
    virtual uint16_t GetFlags() = 0;

protected:
    ~XCustomResource() = default;
};
