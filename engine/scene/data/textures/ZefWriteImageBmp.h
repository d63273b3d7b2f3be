#pragma once
// One image level as a Windows BMP file: 24-bit colour, or 8-bit grey (a grey-ramp palette)
// for A8 and for the alpha of A8R8G8B8. The 16-bit formats are expanded to 24 bits, so every
// file written is one that other tools open. Screenshots and the image debug page write
// through this.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XImage;
class XStream;

// Writes level of image to stream (alpha only: the alpha of an A8R8G8B8 image as grey).
// S_OK; E_FAIL for a format without a BMP form (nothing written); E_INVALIDARG for a level
// the image does not hold inside its texels; a failing write's status.
ZefResult ZefWriteImageBmp(const XImage* image, bool alphaOnly, XStream* stream, uint32_t level);
