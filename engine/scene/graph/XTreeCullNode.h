#pragma once
// XTreeCullNode: a core holding a KD tree over the shapes of its group, as parallel arrays;
// the tree-building and tree-cull actions of the asset code write and read it.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/graph/XCore.h"

class XTreeCullNode : public XCore
{
    ZEF_DECLARE_CLASS(XTreeCullNode, XCore, "{a5f81b33-cbbc-49ee-8476-fcb5ef95a26c}")
public:
    MFieldArray<XVector3> m_Min;
    MFieldArray<XVector3> m_Max;
    MFieldArray<uint32_t> m_ShapeIndex;
    MFieldArray<uint16_t> m_ShapeCount;
    MFieldArray<uint16_t> m_NextOutside;
    MFieldArray<float> m_Splits;
    MFieldArray<uint16_t> m_Axes;
    MFieldArray<uint8_t> m_PVS;
};
