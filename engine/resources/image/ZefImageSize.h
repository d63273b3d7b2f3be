#pragma once
// The size of the picture a name leads to, found as the resource manager finds the picture (a
// pre-converted twin "<name>.zef" first, then the TGA file through the default storage), without
// reading its texels: what a program that draws nothing needs of a sprite's picture.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

// S_OK with the picture's width and height; a failure (logged as a load would be) when the name
// leads to no picture it can read, with both left 0.
ZefResult ZefReadImageSize(const char* name, uint32_t* width, uint32_t* height);
