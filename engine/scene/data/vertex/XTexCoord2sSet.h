#pragma once
// XTexCoord2sSet: 16-bit texture coordinates; stored, not drawn by the OpenGL renderer.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XTexCoordSet.h"

class XTexCoord2sSet : public XTexCoordSet
{
    ZEF_DECLARE_CLASS(XTexCoord2sSet, XTexCoordSet, "{adac2024-9d14-4c46-b4e8-93e0b4a15229}")
public:
    MFieldArray<ZefVec2s> m_TexCoord;
};
