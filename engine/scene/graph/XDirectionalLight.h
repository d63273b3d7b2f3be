#pragma once
// XDirectionalLight: a light at infinity shining along Direction.
#include "engine/scene/graph/XLight.h"

class XDirectionalLight : public XLight
{
    ZEF_DECLARE_CLASS(XDirectionalLight, XLight, "{b55fb36a-d16d-4ca2-9ab0-04347d45ec19}")
public:
    XVector3 m_Direction = {0.0f, 0.0f, -1.0f};
};
