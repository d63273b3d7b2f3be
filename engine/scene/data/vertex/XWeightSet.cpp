#include "engine/scene/data/vertex/XWeightSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XWeightSet, XVertexDataSet, .Initialise = &XWeightSet::Schema)

ZefResult XWeightSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint16Field(ZEF_FIELD_EX(XWeightSet, m_WeightCount, "WeightCount", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->AddMField(XFieldDescriptor{"Weight", ZefFieldWord(ZEF_FIELD_OFFSET(XWeightSet, m_Weight), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}
