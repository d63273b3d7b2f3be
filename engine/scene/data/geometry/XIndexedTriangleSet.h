#pragma once
// XIndexedTriangleSet: PrimitiveCount separate triangles, three indices each.
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

class XIndexedTriangleSet : public XIndexedGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedTriangleSet, XIndexedGeoSet, "{99504fa1-c2d2-4e88-972c-38194b782488}")
public:
    bool GetUsedCount(uint64_t* count) const override;
};
