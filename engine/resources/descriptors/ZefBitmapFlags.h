#pragma once
// The flags of a bitmap resource row; the sprite-set and particle-set descriptors read the same bits.
#include <cstdint>

enum ZefBitmapFlags : uint16_t
{
    kBitmapDepthWrites = 0x0001,
    kBitmapDepthTest = 0x0002,
    kBitmapBillboard = 0x0004,
    kBitmapSpriteSet = 0x0008,
    kBitmapAdditive = 0x0010,
    kBitmapFrameCounts = 0x0020,
    kBitmapNoCustomize = 0x0040,
    kBitmapPointFilter = 0x0080,
    // Bitmaps only: the sprites write depth alone (no colour, no texture, no blending), so a
    // full-screen quad resets the depth under a layer at the cost of the depth writes.
    kBitmapDepthOnly = 0x0100,
    kBitmapRenderHint = 0x0400,
    kBitmapPlaneAligned = 0x0800,
};
