#pragma once
// XIndexSet: 16-bit indices, the form the OpenGL draw action uses.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/vertex/XIndexArray.h"

class XIndexSet : public XIndexArray
{
    ZEF_DECLARE_CLASS(XIndexSet, XIndexArray, "{3980830b-1963-43fa-b753-116c5da74c16}")
public:
    MFieldArray<uint16_t> m_Index;
};
