#pragma once
// XBitmapResource: what a bitmap instance asks of its resource. All instances of one bitmap in
// one scene bin are sprites of one shared sprite set: the bin's shape (geometry the sprite set,
// shader the resource's texture font) and the slot bitmap that marks the sprites in use.
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/runtime/base/XUnknown.h"

class SlotBitmap;
class XShape;

class XBitmapResource : public XUnknown
{
public:
    static constexpr ZefGuid kIid = ZefMakeGuid("{999d5ae1-50c9-4552-964b-b07ed370f5e9}");

    // The shared shape of the bin, its entry created on first use; null while the resource is
    // not loaded or for a bin that does not exist. No reference added.
    virtual XShape* GetShape(SceneBinIndex bin) = 0;
    // The slot bitmap of the bin entry whose shape this is; null once that entry is gone.
    virtual SlotBitmap* GetSlots(XShape* binShape) = 0;
    // A sprite's size in texels when new: the frame's width and height.
    virtual uint16_t GetSpriteWidth() = 0;
    virtual uint16_t GetSpriteHeight() = 0;

protected:
    ~XBitmapResource() = default;
};
