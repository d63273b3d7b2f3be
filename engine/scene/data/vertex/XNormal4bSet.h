#pragma once
// XNormal4bSet: four-component normals of one signed byte per component.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XNormalSet.h"

class XNormal4bSet : public XNormalSet
{
    ZEF_DECLARE_CLASS(XNormal4bSet, XNormalSet, "{7f368278-bf3c-4819-ad69-db1bc3f65a7d}")
public:
    MFieldArray<ZefVec4b> m_Normal;
};
