/*
 * Counts two indices per line; the cast before multiplying keeps large counts from wrapping at 32
 * bits.
 */
#include "engine/scene/data/geometry/XIndexedLineSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexedLineSet, XIndexedGeoSet)

bool XIndexedLineSet::GetUsedCount(uint64_t* count) const
{
    *count = uint64_t(m_PrimitiveCount) * 2;
    return true;
}
