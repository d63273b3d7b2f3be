#pragma once
// XTexCoord2fSet: two-float texture coordinates, used on every enabled texture unit.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XTexCoordSet.h"

class XTexCoord2fSet : public XTexCoordSet
{
    ZEF_DECLARE_CLASS(XTexCoord2fSet, XTexCoordSet, "{00f8a32f-30d6-4c86-b065-d3c986cf4cf0}")
public:
    MFieldArray<ZefVec2f> m_TexCoord;
};
