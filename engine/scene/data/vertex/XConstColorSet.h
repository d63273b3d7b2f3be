#pragma once
// XConstColorSet: one colour for the whole geo-set; opaque white when new.
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XColorSet.h"

class XConstColorSet : public XColorSet
{
    ZEF_DECLARE_CLASS(XConstColorSet, XColorSet, "{bd86901b-845c-41bd-8faf-0f352ae66a3c}")
public:
    ZefColor4f m_Color = {1.0f, 1.0f, 1.0f, 1.0f};
};
