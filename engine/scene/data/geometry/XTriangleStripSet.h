#pragma once
// XTriangleStripSet: PrimitiveCount triangle strips; strip i uses StripLength[i] vertices,
// consecutively.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XGeoSet.h"

class XTriangleStripSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XTriangleStripSet, XGeoSet, "{d4f0041d-df34-41c3-a7cd-11638993247b}")
public:
    bool GetUsedCount(uint64_t* count) const override;

    MFieldArray<uint16_t> m_StripLength;
};
