#pragma once
// XColorSet: the root of the colour sets a geo-set accepts.
#include "engine/scene/data/vertex/XVertexDataSet.h"

class XColorSet : public XVertexDataSet
{
    ZEF_DECLARE_CLASS(XColorSet, XVertexDataSet, "{7245a8dc-fc83-4375-bc62-5d6a2e48b277}")
public:
};
