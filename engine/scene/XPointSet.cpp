/*
 * Implements XPointSet on XGeoSet; its used count is one per primitive.
 */
#include "engine/scene/XPointSet.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER_NOFIELDS(XPointSet, XGeoSet, 0)

bool XPointSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 1;
    return true;
}
