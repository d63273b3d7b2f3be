#pragma once
// XCoord4fSet: float positions with a 16-byte stride (x, y, z used). Skinned holds positions
// computed at run time and is never stored.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/vertex/XCoordSet.h"

class XCoord4fSet : public XCoordSet
{
    ZEF_DECLARE_CLASS(XCoord4fSet, XCoordSet, "{4f48566f-2a7d-4f04-b189-4853f42e2cc3}")
public:
    MFieldArray<ZefVec4f> m_Coord;
    MFieldArray<ZefVec4f> m_Skinned;
};
