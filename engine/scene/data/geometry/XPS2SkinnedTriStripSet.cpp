/*
 * Describes two 16-bit arrays, BoneIndices and StripLength, to the class system as fields beside
 * those of XGeoSet. Unlike the other strip sets here, this one does not override GetUsedCount, so
 * StripLength is not summed.
 */
#include "engine/scene/data/geometry/XPS2SkinnedTriStripSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPS2SkinnedTriStripSet, XGeoSet, .Schema = true)

ZefResult XPS2SkinnedTriStripSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"BoneIndices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPS2SkinnedTriStripSet, m_BoneIndices), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"StripLength",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPS2SkinnedTriStripSet, m_StripLength), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}
