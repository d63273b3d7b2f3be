#pragma once
// XSpotLight: a point light shining along Direction.
#include "engine/scene/graph/XPointLight.h"

class XSpotLight : public XPointLight
{
    ZEF_DECLARE_CLASS(XSpotLight, XPointLight, "{9d5476fe-7b52-4f36-bc83-34af5007e3e6}")
public:
    XVector3 m_Direction = {0.0f, 0.0f, -1.0f};
};
