/*
 * Counts two vertices per line in 64 bits; the inherited CheckCounts compares that with the vertex
 * sets.
 */
#include "engine/scene/data/geometry/XLineSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XLineSet, XGeoSet)

bool XLineSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 2;
    return true;
}
