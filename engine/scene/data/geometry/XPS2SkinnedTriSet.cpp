/*
 * Describes the BoneIndices array to the class system, so it is handled as a field beside those of
 * XGeoSet; the used count is not overridden.
 */
#include "engine/scene/data/geometry/XPS2SkinnedTriSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPS2SkinnedTriSet, XGeoSet, .Schema = true)

ZefResult XPS2SkinnedTriSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"BoneIndices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPS2SkinnedTriSet, m_BoneIndices), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}
