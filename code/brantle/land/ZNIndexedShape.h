#pragma once
// ZNIndexedShape: a render shape of the land mesh; the mesh builder makes one per land material
// it draws, Index being the material.
#include "engine/scene/graph/XShape.h"

class ZNIndexedShape : public XShape
{
    ZEF_DECLARE_CLASS(ZNIndexedShape, XShape, "{B12AF69E-828A-4F7F-B1CC-6537D043F12A}")
public:
    uint32_t m_Index = 0;
};
