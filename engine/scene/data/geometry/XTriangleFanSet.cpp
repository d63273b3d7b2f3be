/*
 * Describes FanLength to the class system and answers how many vertices the fans use.
 */
#include "engine/scene/data/geometry/XTriangleFanSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XTriangleFanSet, XGeoSet, .Schema = true)

ZefResult XTriangleFanSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"FanLength",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XTriangleFanSet, m_FanLength), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

bool XTriangleFanSet::GetUsedCount(uint64_t* count) const
{
    // Adds up the fan lengths for PrimitiveCount fans; lengths 5 and 6 with two primitives use 11
    // vertices.
    return ZefSumLengths(m_FanLength.GetData(), m_FanLength.GetCount(), m_PrimitiveCount, count);
}
