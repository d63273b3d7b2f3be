#pragma once
// XGenericTextureGen: a texture matrix kept for other platforms; sets nothing in the OpenGL renderer.
#include "engine/scene/data/textures/XTextureMatrix.h"

class XGenericTextureGen : public XTextureMatrix
{
    ZEF_DECLARE_CLASS(XGenericTextureGen, XTextureMatrix, "{127d47da-456a-45e4-82d4-368e571c23e3}")
public:
};
