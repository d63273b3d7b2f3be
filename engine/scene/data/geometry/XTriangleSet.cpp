/*
 * Counts three vertices per triangle, in 64 bits so large counts do not wrap.
 */
#include "engine/scene/data/geometry/XTriangleSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTriangleSet, XGeoSet)

bool XTriangleSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 3;
    return true;
}
