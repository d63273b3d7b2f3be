/*
 * Describes StripLength to the class system and answers how many vertices the strips use.
 */
#include "engine/scene/data/geometry/XLineStripSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XLineStripSet, XGeoSet, .Schema = true)

ZefResult XLineStripSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"StripLength",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XLineStripSet, m_StripLength), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

bool XLineStripSet::GetUsedCount(uint64_t* count) const
{
    // Adds up the strip lengths for PrimitiveCount strips into a 64-bit total: lengths 4 and 3
    // with two primitives use 7 vertices.
    return ZefSumLengths(m_StripLength.GetData(), m_StripLength.GetCount(), m_PrimitiveCount, count);
}
