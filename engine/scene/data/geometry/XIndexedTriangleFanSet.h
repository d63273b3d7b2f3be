#pragma once
// XIndexedTriangleFanSet: PrimitiveCount triangle fans; fan i uses FanLength[i] indices,
// consecutively.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

class XIndexedTriangleFanSet : public XIndexedGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedTriangleFanSet, XIndexedGeoSet, "{d7697586-71c9-4a44-9167-166631ac7b92}")
public:
    bool GetUsedCount(uint64_t* count) const override;

    MFieldArray<uint16_t> m_FanLength;
};
