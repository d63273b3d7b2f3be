#include "engine/scene/data/geometry/XIndexedTriangleSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XIndexedTriangleSet, XIndexedGeoSet, 0)

bool XIndexedTriangleSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 3;
    return true;
}
