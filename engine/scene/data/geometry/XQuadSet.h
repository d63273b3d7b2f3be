#pragma once
// XQuadSet: quads; not drawn by the OpenGL renderer.
#include "engine/scene/data/geometry/XGeoSet.h"

class XQuadSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XQuadSet, XGeoSet, "{a775c61b-1556-4a21-9438-f4c0fa234a99}")
public:
};
