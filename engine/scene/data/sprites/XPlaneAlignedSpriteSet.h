#pragma once
// XPlaneAlignedSpriteSet: sprites lying in the plane of PlaneXAxis and PlaneYAxis, both
// computed at run time and never stored.
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/sprites/XSpriteSet.h"

class XPlaneAlignedSpriteSet : public XSpriteSet
{
    ZEF_DECLARE_CLASS(XPlaneAlignedSpriteSet, XSpriteSet, "{fb56f686-acf9-436f-936c-d11b3a4caea1}")
public:
    XVector3 m_PlaneXAxis = {0.0f, 0.0f, 0.0f};
    XVector3 m_PlaneYAxis = {0.0f, 0.0f, 0.0f};
};
