#include "engine/scene/data/geometry/XIndexedPointSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XIndexedPointSet, XIndexedGeoSet, 0)

bool XIndexedPointSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 1;
    return true;
}
