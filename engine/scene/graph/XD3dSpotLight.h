#pragma once
// XD3dSpotLight: a spot light with the cone parameters of another rendering interface; the
// OpenGL renderer treats it as a plain spot light.
#include "engine/scene/graph/XSpotLight.h"

class XD3dSpotLight : public XSpotLight
{
    ZEF_DECLARE_CLASS(XD3dSpotLight, XSpotLight, "{edb3d1d6-2054-4413-9a7f-7b8bf3fc5e64}")
public:
    float m_Inner = 0.0f;
    float m_Falloff = 1.0f;
    float m_Outer = 90.0f;
};
