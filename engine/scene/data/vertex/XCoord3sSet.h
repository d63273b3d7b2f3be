#pragma once
// XCoord3sSet: 16-bit integer positions, decoded as the integers themselves.
#include "engine/runtime/described/MField.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XCoordSet.h"

class XCoord3sSet : public XCoordSet
{
    ZEF_DECLARE_CLASS(XCoord3sSet, XCoordSet, "{fa0a3268-9312-4824-b0f9-91c5201bea73}")
public:
    // The decoded position of vertex i (i below the Coord count).
    virtual XVector3 Decode(uint32_t i) const;

    MFieldArray<ZefVec3s> m_Coord;
};
