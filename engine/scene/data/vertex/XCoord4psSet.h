#pragma once
// XCoord4psSet: four-component 16-bit positions with an origin and a scale per axis.
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XCoord4sSet.h"

class XCoord4psSet : public XCoord4sSet
{
    ZEF_DECLARE_CLASS(XCoord4psSet, XCoord4sSet, "{8baf0309-5b3e-42a2-9b4e-955e9fbb5619}")
public:
    ZefVec4f m_Origin = {0.0f, 0.0f, 0.0f, 0.0f};
    ZefVec4f m_Scale = {0.0f, 0.0f, 0.0f, 0.0f};
};
