/*
 * Registers the fan lengths as a stored array and derives the used index count from them.
 */
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XIndexedTriangleFanSet, XIndexedGeoSet, .Schema = true)

ZefResult XIndexedTriangleFanSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"FanLength",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XIndexedTriangleFanSet, m_FanLength), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}

// Adds up the first PrimitiveCount lengths: two fans of 5 and 4 use 9 indices. Fewer lengths than
// fans gives false, which CheckCounts turns into a refusal.
bool XIndexedTriangleFanSet::GetUsedCount(uint64_t* count) const
{
    return ZefSumLengths(m_FanLength.GetData(), m_FanLength.GetCount(), m_PrimitiveCount, count);
}
