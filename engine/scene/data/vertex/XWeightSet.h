#pragma once
// XWeightSet: skinning weights, WeightCount per vertex, vertex-major (Weight holds WeightCount
// times the vertex count entries).
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/vertex/XVertexDataSet.h"

class XWeightSet : public XVertexDataSet
{
    ZEF_DECLARE_CLASS(XWeightSet, XVertexDataSet, "{be31b087-5e35-4657-a955-06a97c7e6e96}")
public:
    uint16_t m_WeightCount = 0;
    MFieldArray<float> m_Weight;
};
