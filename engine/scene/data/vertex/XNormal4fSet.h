/*
 * Adds an array of ZefVec4f to the normal root; XVT_Normal4f in Schema must describe the same
 * layout.
 */
#pragma once
// XNormal4fSet: four-component float normals.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XNormalSet.h"

class XNormal4fSet : public XNormalSet
{
    ZEF_DECLARE_CLASS(XNormal4fSet, XNormalSet, "{4d28c3ee-60a8-4761-9b0e-d1c9c6451224}")
public:
    MFieldArray<ZefVec4f> m_Normal;
};
