#pragma once
// XColor4444Set: vertex colours of four 4-bit channels in one 16-bit word.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/vertex/XColorSet.h"

class XColor4444Set : public XColorSet
{
    ZEF_DECLARE_CLASS(XColor4444Set, XColorSet, "{cc1dd5a5-2b77-44ac-8839-e5a638d373e1}")
public:
    MFieldArray<uint16_t> m_Color;
};
