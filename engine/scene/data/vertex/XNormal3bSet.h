#pragma once
// XNormal3bSet: normals of one signed byte per component.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XNormalSet.h"

class XNormal3bSet : public XNormalSet
{
    ZEF_DECLARE_CLASS(XNormal3bSet, XNormalSet, "{2fd59f6d-c8bd-42be-9be3-b67fb1d53210}")
public:
    MFieldArray<ZefVec3b> m_Normal;
};
