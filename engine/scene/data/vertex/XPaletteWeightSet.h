#pragma once
// XPaletteWeightSet: adds one palette (bone) index per weight, in the order of Weight.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/vertex/XWeightSet.h"

class XPaletteWeightSet : public XWeightSet
{
    ZEF_DECLARE_CLASS(XPaletteWeightSet, XWeightSet, "{90034327-afd5-43c2-ac26-d99120cf03cc}")
public:
    MFieldArray<uint8_t> m_Indices;
};
