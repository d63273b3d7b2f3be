#pragma once
// XIndexedLineSet: PrimitiveCount separate lines, two indices each.
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

class XIndexedLineSet : public XIndexedGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedLineSet, XIndexedGeoSet, "{9caeda2d-4fc6-4102-917b-977a8ad8ebc2}")
public:
    bool GetUsedCount(uint64_t* count) const override;
};
