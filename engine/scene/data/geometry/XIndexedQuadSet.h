#pragma once
// XIndexedQuadSet: indexed quads; not drawn by the OpenGL renderer.
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

class XIndexedQuadSet : public XIndexedGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedQuadSet, XIndexedGeoSet, "{3c4a9faf-2af3-487c-ac37-38436180a595}")
public:
};
