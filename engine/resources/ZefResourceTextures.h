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

// Runs the texture customisation over root (a texture font, a shape or a graph).
ZefResult ZefCustomizeResourceTextures(XContainer* root);
