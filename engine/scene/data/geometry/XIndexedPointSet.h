/*
 * Declares the indexed set for points; its only addition to the base is the used count.
 */
#pragma once
// XIndexedPointSet: PrimitiveCount points, one index each.
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

class XIndexedPointSet : public XIndexedGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedPointSet, XIndexedGeoSet, "{1b25041e-c557-42b7-a4ca-5fc07dd35ddc}")
public:
    bool GetUsedCount(uint64_t* count) const override;
};
