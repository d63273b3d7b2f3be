#pragma once
// XNormalSet: the root of the normal sets a geo-set accepts.
#include "engine/scene/data/vertex/XVertexDataSet.h"

class XNormalSet : public XVertexDataSet
{
    ZEF_DECLARE_CLASS(XNormalSet, XVertexDataSet, "{b388d1d9-5a78-451c-88d2-012abcbc06f4}")
public:
};
