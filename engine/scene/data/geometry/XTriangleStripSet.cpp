/*
 * Describes StripLength to the class system and answers how many vertices the strips use.
 */
#include "engine/scene/data/geometry/XTriangleStripSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XTriangleStripSet, XGeoSet, .Schema = true)

ZefResult XTriangleStripSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"StripLength",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XTriangleStripSet, m_StripLength), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

bool XTriangleStripSet::GetUsedCount(uint64_t* count) const
{
    // Adds up vertices, not triangles: one strip of length 5 counts as 5, although it draws 3
    // triangles.
    return ZefSumLengths(m_StripLength.GetData(), m_StripLength.GetCount(), m_PrimitiveCount, count);
}
