#pragma once
// XLineSet: PrimitiveCount separate lines, two vertices each.
#include "engine/scene/data/geometry/XGeoSet.h"

class XLineSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XLineSet, XGeoSet, "{28fe2f58-c1bb-411f-96e4-d3d7ba186fc5}")
public:
    bool GetUsedCount(uint64_t* count) const override;
};
