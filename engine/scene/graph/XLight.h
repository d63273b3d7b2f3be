#pragma once
// XLight: the base of the lights. An unscoped light shines where the draw traversal meets
// it; a scoped one only records the model-view matrix of that place (CapturedTransform,
// never stored) and shines where an XLightScope that lists it is drawn.
#include "engine/runtime/math/XMatrix4.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/graph/XNode.h"

class XLight : public XNode
{
    ZEF_DECLARE_CLASS(XLight, XNode, "{f067d53f-c570-4ed5-ba90-70e3d9a52d6d}")
public:
    bool m_Enable = true;
    bool m_Scoped = false;
    XVector3 m_AmbientColor = {0.0f, 0.0f, 0.0f};
    XVector3 m_DiffuseColor = {1.0f, 1.0f, 1.0f};
    XVector3 m_SpecularColor = {0.0f, 0.0f, 0.0f};
    XMatrix4 m_CapturedTransform = XMatrix4::Identity;
    // Renderer state kept with the light (the light slot it was given); not a field.
    int32_t m_RendererState = -1;
};
