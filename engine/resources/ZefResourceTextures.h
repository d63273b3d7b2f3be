#pragma once
// The fixed texture settings that the bitmap and mesh resources bring their textures to: sizes
// forced to squares of powers of two, mip levels computed, the point filters mapped to linear
// ones and anisotropy held at 1.
#include "engine/runtime/base/ZefTypes.h"

class XContainer;

// Runs the texture customisation over root (a texture font, a shape or a graph). With
// keepDefaultSize the size flags stay at the action's default (a replaced image keeps its shape).
ZefResult ZefCustomizeResourceTextures(XContainer* root, bool keepDefaultSize = false);
