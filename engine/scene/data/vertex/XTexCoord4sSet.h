#pragma once
// XTexCoord4sSet: four-component 16-bit texture coordinates; stored, not drawn here.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XTexCoordSet.h"

class XTexCoord4sSet : public XTexCoordSet
{
    ZEF_DECLARE_CLASS(XTexCoord4sSet, XTexCoordSet, "{29a5fe20-0354-4c13-b490-3f6c072a9cad}")
public:
    MFieldArray<ZefVec4s> m_TexCoord;
};
