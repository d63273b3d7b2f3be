#pragma once
// XTextureGen: the root of the texture-coordinate generators and texture matrices.
#include "engine/scene/base/ZefSceneClass.h"

class XTextureGen : public XContainer
{
    ZEF_DECLARE_CLASS(XTextureGen, XContainer, "{8a314940-920f-42ea-a576-9aefd6d624d3}")
public:
};
