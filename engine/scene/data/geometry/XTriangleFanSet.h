#pragma once
// XTriangleFanSet: PrimitiveCount triangle fans; fan i uses FanLength[i] vertices, consecutively.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XGeoSet.h"

class XTriangleFanSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XTriangleFanSet, XGeoSet, "{f2407411-df9b-4ca1-b135-f0687da85e81}")
public:
    bool GetUsedCount(uint64_t* count) const override;

    MFieldArray<uint16_t> m_FanLength;
};
