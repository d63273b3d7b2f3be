#pragma once
// XIndexedTriangleStripSet: PrimitiveCount triangle strips; strip i uses StripLength[i]
// indices, consecutively.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

class XIndexedTriangleStripSet : public XIndexedGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedTriangleStripSet, XIndexedGeoSet, "{f9ea3152-f471-4189-9aa5-3e374c0355cd}")
public:
    bool GetUsedCount(uint64_t* count) const override;

    MFieldArray<uint16_t> m_StripLength;
};
