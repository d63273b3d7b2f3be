/*
 * Counts three indices per triangle, widened first so that large counts do not wrap at 32 bits.
 */
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexedTriangleSet, XIndexedGeoSet)

bool XIndexedTriangleSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 3;
    return true;
}
