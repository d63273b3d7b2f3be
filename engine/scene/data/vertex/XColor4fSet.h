/*
 * Adds an array of ZefColor4f to the colour root; the element type has to agree with XVT_Color4f
 * in Schema.
 */
#pragma once
// XColor4fSet: float vertex colours.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XColorSet.h"

class XColor4fSet : public XColorSet
{
    ZEF_DECLARE_CLASS(XColor4fSet, XColorSet, "{76fe9ff8-21eb-4ef6-97af-8321148906a9}")
public:
    MFieldArray<ZefColor4f> m_Color;
};
