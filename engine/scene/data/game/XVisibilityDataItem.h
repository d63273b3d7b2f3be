#pragma once
// XVisibilityDataItem: one node of a visibility tree: a box, a range of shapes and two child links.
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneClass.h"

class XVisibilityDataItem : public XContainer
{
    ZEF_DECLARE_CLASS(XVisibilityDataItem, XContainer, "{9da5a578-d1b3-48f3-83e9-4676aa6efb64}")
public:
    XVector3 m_Min = {0.0f, 0.0f, 0.0f};
    XVector3 m_Max = {0.0f, 0.0f, 0.0f};
    uint16_t m_ShapeCount = 0;
    uint16_t m_ShapeIndex = 0;
    uint16_t m_Left = 0;
    uint16_t m_Right = 0;
};
