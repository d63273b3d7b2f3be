#include "engine/scene/data/geometry/XPS2SkinnedTriSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPS2SkinnedTriSet, XGeoSet, .Initialise = &XPS2SkinnedTriSet::Schema)

ZefResult XPS2SkinnedTriSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"BoneIndices",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XPS2SkinnedTriSet, m_BoneIndices), kFieldArray),
                                    &XVT_Uint16, nullptr, nullptr});
    return cls->FinishSchema();
}
