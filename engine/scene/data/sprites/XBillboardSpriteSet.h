#pragma once
// XBillboardSpriteSet: sprites that always face the camera.
#include "engine/scene/data/sprites/XSpriteSet.h"

class XBillboardSpriteSet : public XSpriteSet
{
    ZEF_DECLARE_CLASS(XBillboardSpriteSet, XSpriteSet, "{4985d553-9683-4548-aac6-a3c71e896c68}")
public:
};
