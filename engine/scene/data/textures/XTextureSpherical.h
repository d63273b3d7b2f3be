#pragma once
// XTextureSpherical: spherical coordinate generation; sets nothing in the OpenGL renderer.
#include "engine/scene/data/textures/XTextureGen.h"

class XTextureSpherical : public XTextureGen
{
    ZEF_DECLARE_CLASS(XTextureSpherical, XTextureGen, "{ad4e1856-be25-496a-b937-eaeefbc5b60d}")
public:
};
