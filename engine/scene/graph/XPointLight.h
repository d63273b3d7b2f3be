#pragma once
// XPointLight: a light at Position with the OpenGL attenuation factors. Range is stored only.
#include "engine/scene/graph/XLight.h"

class XPointLight : public XLight
{
    ZEF_DECLARE_CLASS(XPointLight, XLight, "{6a673b1f-2756-418c-b328-d3bc7713f32f}")
public:
    XVector3 m_Position = {0.0f, 0.0f, 0.0f};
    float m_Range = 0.0f;
    float m_ConstantAttenuation = 1.0f;
    float m_LinearAttenuation = 0.0f;
    float m_QuadraticAttenuation = 0.0f;
};
