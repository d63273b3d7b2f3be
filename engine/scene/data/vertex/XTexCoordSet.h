#pragma once
// XTexCoordSet: the root of the texture-coordinate sets a geo-set accepts.
#include "engine/scene/data/vertex/XVertexDataSet.h"

class XTexCoordSet : public XVertexDataSet
{
    ZEF_DECLARE_CLASS(XTexCoordSet, XVertexDataSet, "{1918afd0-3d89-4fc8-ae3f-d129a8f7f7d0}")
public:
};
