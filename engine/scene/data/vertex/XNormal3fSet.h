#pragma once
// XNormal3fSet: float normals, the normal array the OpenGL draw action uses.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/data/vertex/XNormalSet.h"

class XNormal3fSet : public XNormalSet
{
    ZEF_DECLARE_CLASS(XNormal3fSet, XNormalSet, "{5a319fab-2807-42cf-b8f5-e45cfd49dfe1}")
public:
    MFieldArray<XVector3> m_Normal;
};
