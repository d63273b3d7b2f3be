#pragma once
// XTexCoord3fSet: three-float texture coordinates, used on the current texture unit.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XTexCoordSet.h"

class XTexCoord3fSet : public XTexCoordSet
{
    ZEF_DECLARE_CLASS(XTexCoord3fSet, XTexCoordSet, "{e9672490-9f02-4ad9-983b-e3ee700cd7b0}")
public:
    MFieldArray<XVector3> m_TexCoord;
};
