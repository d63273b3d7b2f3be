/*
 * Describes the point sizes as a field and tells callers how many points the set uses.
 */
#include "engine/scene/data/sprites/XPointSpriteSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPointSpriteSet, XGeoSet, .Schema = true)

ZefResult XPointSpriteSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"PointSizeArray",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPointSpriteSet, m_PointSizeArray), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}

bool XPointSpriteSet::GetUsedCount(uint64_t* count) const
{
    *count = m_PrimitiveCount;
    // The count is written even when this returns false: 10 primitives with 4 sizes give 10 and
    // false.
    return m_PointSizeArray.GetCount() == 0 || m_PointSizeArray.GetCount() >= m_PrimitiveCount;
}
