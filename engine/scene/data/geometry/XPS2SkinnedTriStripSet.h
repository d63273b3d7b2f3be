#pragma once
// XPS2SkinnedTriStripSet: skinned triangle strips of another platform. Stored and read like
// the other sets; not drawn by the OpenGL renderer.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XGeoSet.h"

class XPS2SkinnedTriStripSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XPS2SkinnedTriStripSet, XGeoSet, "{a6a362c1-8683-45bd-af76-1c73501f6ce5}")
public:
    MFieldArray<uint16_t> m_BoneIndices;
    MFieldArray<uint16_t> m_StripLength;
};
