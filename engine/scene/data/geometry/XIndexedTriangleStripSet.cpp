/*
 * Registers the strip lengths as a stored array and derives the used index count from them.
 */
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XIndexedTriangleStripSet, XIndexedGeoSet, .Schema = true)

ZefResult XIndexedTriangleStripSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{
        "StripLength", ZefFieldWord(ZEF_FIELD_OFFSET(XIndexedTriangleStripSet, m_StripLength), kFieldArray),
        &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

// Strips of 6 and 3 indices give 9. Lengths beyond PrimitiveCount are ignored, while too few give
// false and CheckCounts refuses the set.
bool XIndexedTriangleStripSet::GetUsedCount(uint64_t* count) const
{
    return ZefSumLengths(m_StripLength.GetData(), m_StripLength.GetCount(), m_PrimitiveCount, count);
}
