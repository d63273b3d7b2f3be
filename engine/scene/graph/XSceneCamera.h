#pragma once
// XSceneCamera: a lens placed in a graph. Aperture is the film size in inches (width,
// height), FocalLength in millimetres; all fields start at 0, so a scene camera is filled
// before use.
#include "engine/scene/graph/XNode.h"

class XSceneCamera : public XNode
{
    ZEF_DECLARE_CLASS(XSceneCamera, XNode, "{1eb62fee-6add-4105-81fc-65f0e70542bb}")
public:
    float m_FocalLength = 0.0f;
    float m_NearClip = 0.0f;
    float m_FarClip = 0.0f;
    float m_Aperture[2] = {0.0f, 0.0f};
};
