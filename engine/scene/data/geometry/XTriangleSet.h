#pragma once
// XTriangleSet: PrimitiveCount separate triangles, three vertices each.
#include "engine/scene/data/geometry/XGeoSet.h"

class XTriangleSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XTriangleSet, XGeoSet, "{e56f2656-b077-43e6-ab05-ea9fe008a0c0}")
public:
    bool GetUsedCount(uint64_t* count) const override;
};
