#pragma once
// XIndexSet8: 8-bit indices; stored, not drawn by the OpenGL renderer.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/vertex/XIndexArray.h"

class XIndexSet8 : public XIndexArray
{
    ZEF_DECLARE_CLASS(XIndexSet8, XIndexArray, "{2afbf81a-e13e-4920-8fa6-b813e68835a3}")
public:
    MFieldArray<uint8_t> m_Index;
};
