#pragma once
// XDisplayListener: told before the display closes for a change and after it is open again, so
// whoever holds things made for the old display (textures, movie surfaces) can let go and remake.
#include "engine/kernel/app/XDisplaySettings.h"
#include "engine/runtime/base/XUnknown.h"

class XDisplayListener : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{a3a34626-ab75-4382-884a-31e2a312ac45}");

    virtual void DisplayChanging(XDisplaySettings* settings) = 0;
    virtual void DisplayClosed() = 0;
    virtual void DisplayChanged(XDisplaySettings* settings) = 0;

protected:
    ~XDisplayListener() = default;
};
