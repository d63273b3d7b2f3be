#pragma once
// The frames of a bitmap or sprite-set picture: equal cells counted in whole rows and columns,
// numbered row by row from the top of the picture and left to right, with their texture
// coordinates (left, bottom) and sizes. The bitmap and sprite-set descriptors fill their texture
// font's frame tables with these.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

struct ZefSpriteFrames
{
    uint16_t Across = 0;
    uint16_t Down = 0;
    uint16_t Width = 0; // pixels
    uint16_t Height = 0;
    uint16_t Count = 0;
};

// Completes the frame fields of an image of imageWidth x imageHeight from the two numbers of a
// resource row: with countsGiven they are frames across and down, else the frame width and
// height in pixels; the other pair follows by integer division. E_INVALIDARG (out untouched)
// when that leaves no frame: a count or size of 0, or a frame larger than the image.
ZefResult ZefComputeSpriteFrames(uint32_t imageWidth, uint32_t imageHeight, uint16_t first, uint16_t second,
                                 bool countsGiven, ZefSpriteFrames* out);

// Fills Count entries of two floats each: coords (u, v of the frame's left and bottom edge) and
// sizes (du, dv), du = frame width / image width and dv likewise. Frame i lies in row i / Across
// (row 0 at the top, v = 1 - dv) and column i % Across (u = column * du).
void ZefFillSpriteFrameTable(const ZefSpriteFrames& frames, uint32_t imageWidth, uint32_t imageHeight, float* coords,
                             float* sizes);
