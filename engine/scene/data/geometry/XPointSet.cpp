/*
 * Answers one used vertex per point, as a 64-bit count, and always succeeds.
 */
#include "engine/scene/data/geometry/XPointSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPointSet, XGeoSet)

bool XPointSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 1;
    return true;
}
