#pragma once
// XIndexedLineStripSet: PrimitiveCount line strips; strip i uses StripLength[i] indices,
// consecutively.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

class XIndexedLineStripSet : public XIndexedGeoSet
{
    ZEF_DECLARE_CLASS(XIndexedLineStripSet, XIndexedGeoSet, "{f0ee677b-511c-4502-83ec-813bbd139cec}")
public:
    bool GetUsedCount(uint64_t* count) const override;

    MFieldArray<uint16_t> m_StripLength;
};
