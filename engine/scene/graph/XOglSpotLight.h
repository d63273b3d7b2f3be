#pragma once
// XOglSpotLight: a spot light with the OpenGL cut-off (degrees) and exponent.
#include "engine/scene/graph/XSpotLight.h"

class XOglSpotLight : public XSpotLight
{
    ZEF_DECLARE_CLASS(XOglSpotLight, XSpotLight, "{bf5edc40-8751-4ac2-960a-666d9758e5fd}")
public:
    float m_Cutoff = 90.0f;
    float m_Exponent = 1.0f;
};
