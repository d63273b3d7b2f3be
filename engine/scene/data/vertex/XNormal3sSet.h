/*
 * Holds the raw 16-bit normals without a Decode; turning them into floats is left to the subclass.
 */
#pragma once
// XNormal3sSet: 16-bit integer normals.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XNormalSet.h"

class XNormal3sSet : public XNormalSet
{
    ZEF_DECLARE_CLASS(XNormal3sSet, XNormalSet, "{ec8cec6b-c37d-4b5e-a2c1-ab789fdf998d}")
public:
    MFieldArray<ZefVec3s> m_Normal;
};
