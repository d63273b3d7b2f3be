#pragma once
// XCoord4sSet: four-component 16-bit positions; stored and copied, not decoded here.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XCoordSet.h"

class XCoord4sSet : public XCoordSet
{
    ZEF_DECLARE_CLASS(XCoord4sSet, XCoordSet, "{239614d3-b6c3-4265-ba18-d72d684d7859}")
public:
    MFieldArray<ZefVec4s> m_Coord;
};
