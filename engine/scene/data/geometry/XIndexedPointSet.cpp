/*
 * Counts one index per point, so the used count equals PrimitiveCount, widened to 64 bits.
 */
#include "engine/scene/data/geometry/XIndexedPointSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexedPointSet, XIndexedGeoSet)

bool XIndexedPointSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 1;
    return true;
}
