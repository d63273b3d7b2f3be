#pragma once
// XColor4ubSet: byte vertex colours (r, g, b, a).
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XColorSet.h"

class XColor4ubSet : public XColorSet
{
    ZEF_DECLARE_CLASS(XColor4ubSet, XColorSet, "{1e96caa0-6108-4256-9425-bb3d0075970b}")
public:
    MFieldArray<ZefColor4ub> m_Color;
};
