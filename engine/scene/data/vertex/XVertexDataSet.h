#pragma once
// XVertexDataSet: the root of the per-vertex data containers a geo-set draws from.
#include "engine/scene/base/ZefSceneClass.h"

class XVertexDataSet : public XContainer
{
    ZEF_DECLARE_CLASS(XVertexDataSet, XContainer, "{c5e4d088-a8ca-4a64-a6ed-a17534cb4271}")
public:
};
