#pragma once
// Image format conversion. Every level of an image is converted along one row of a fixed table
// of format pairs: between the byte formats and A1R5G5B5 texel by texel, into the console tile
// layouts, and into the PS2 swizzled index order. The scene actions convert images with this,
// so it lives beside XImage.
//
// Texels of the 24- and 32-bit formats lie red, green, blue (alpha) in memory. Channel rules: a
// 5-bit channel becomes a byte by shifting left 3, a 1-bit alpha becomes 0 or 255; a byte
// becomes a 5-bit channel by shifting right 3 (no rounding); alpha 128 or more sets alpha bit 1.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XImage;

// Converts every level of source to format. A null destination converts the source in place.
// S_OK when converted (or nothing to do); E_FAIL when no converter joins the two formats, and
// E_INVALIDARG when the source's levels do not lie inside its texels: then nothing changes.
// A separate destination with the same format receives a copy of every field of the source.
ZefResult ZefConvertImageFormat(XImage* destination, XImage* source, uint32_t format);

// True when ZefConvertImageFormat can convert from one format to the other.
bool ZefCanConvertImageFormat(uint32_t from, uint32_t to);

// Converts one level texel by texel between R8G8B8, A8R8G8B8 and A1R5G5B5; rows advance by
// their own strides. False for another pair.
bool ZefConvertPixels(const uint8_t* source, uint32_t sourceFormat, uint32_t sourceStride, uint32_t width,
                      uint32_t height, uint8_t* destination, uint32_t destinationFormat, uint32_t destinationStride);
