#pragma once
// XLineStripSet: PrimitiveCount line strips; strip i uses StripLength[i] vertices, consecutively.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XGeoSet.h"

class XLineStripSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XLineStripSet, XGeoSet, "{84d636ba-7f2c-4d6a-96e0-ce32ab3ec8e6}")
public:
    bool GetUsedCount(uint64_t* count) const override;

    MFieldArray<uint16_t> m_StripLength;
};
