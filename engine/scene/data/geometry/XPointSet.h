/*
 * Declares the geometry set whose used vertex count is simply its primitive count.
 */
#pragma once
// XPointSet: PrimitiveCount points.
#include "engine/scene/data/geometry/XGeoSet.h"

class XPointSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XPointSet, XGeoSet, "{d1ff9efb-d05e-4710-b4f1-39affd15fc73}")
public:
    bool GetUsedCount(uint64_t* count) const override;
};
