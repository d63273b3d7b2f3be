#pragma once
// The fixed texture settings that the bitmap and mesh resources bring their textures to: sides
// rounded to powers of two up to kResourceTextureMaxSide, mip levels computed, the point filters
// mapped to linear ones and anisotropy held at 1.
//
// Pictures keep their shape. Forcing them square (as the first target's cards needed) stretched
// one side of a long picture and squeezed the other, so the mip level the card picks by the
// squeezed side blurred a 512 x 64 strip of frames into its neighbours and thin alpha-tested
// glyphs vanished altogether.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XContainer;

// Larger sides are scaled down to this; every GL 4 card takes it.
constexpr uint32_t kResourceTextureMaxSide = 2048;

// Runs the texture customisation over root (a texture font, a shape or a graph). It only readies
// textures to be drawn: in a program that draws none it does nothing (S_OK).
ZefResult ZefCustomizeResourceTextures(XContainer* root);

// Whether this program draws the resources' textures (true unless said otherwise). A program
// without a display - a match played headless - says false before it loads any, and spares the
// resizing and the mip levels.
void ZefSetResourceTexturesDrawn(bool drawn);
bool ZefResourceTexturesDrawn();
