#pragma once
// XPointSpriteSet: points with a size each. Not drawn by the OpenGL renderer.
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XGeoSet.h"

class XPointSpriteSet : public XGeoSet
{
    ZEF_DECLARE_CLASS(XPointSpriteSet, XGeoSet, "{f063e16b-22d4-4cd6-b962-42f5fe68e70e}")
public:
    bool GetUsedCount(uint64_t* count) const override;

    MFieldArray<float> m_PointSizeArray;
};
