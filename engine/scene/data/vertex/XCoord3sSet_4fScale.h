#pragma once
// XCoord3sSet_4fScale: 16-bit positions decoded as s * Scale / 32768 per axis (Scale.w unused).
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"

class XCoord3sSet_4fScale : public XCoord3sSet
{
    ZEF_DECLARE_CLASS(XCoord3sSet_4fScale, XCoord3sSet, "{6ca85b5a-23e2-40f1-b000-bf667408df49}")
public:
    XVector3 Decode(uint32_t i) const override;

    ZefVec4f m_Scale = {0.0f, 0.0f, 0.0f, 0.0f};
};
