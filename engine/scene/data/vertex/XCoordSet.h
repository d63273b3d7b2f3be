#pragma once
// XCoordSet: the root of the coordinate sets a geo-set accepts.
#include "engine/scene/data/vertex/XVertexDataSet.h"

class XCoordSet : public XVertexDataSet
{
    ZEF_DECLARE_CLASS(XCoordSet, XVertexDataSet, "{3f6f9329-3368-46c9-8c1f-5d7068e5b6fb}")
public:
};
