#pragma once
// XPS2SkinnedTriSet: skinned triangles of another platform. Stored and read like the other
// sets; not drawn by the OpenGL renderer.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XGeoSet.h"

class XPS2SkinnedTriSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XPS2SkinnedTriSet, XGeoSet, "{95a04fb1-70a6-490d-85af-aa27423cd3d6}")
public:
    MFieldArray<uint16_t> m_BoneIndices;
};
