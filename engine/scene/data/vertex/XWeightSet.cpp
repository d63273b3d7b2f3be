/*
 * Registers the class and describes a 16-bit count, 0 by default, beside a float array; the schema
 * does not tie the array's length to the count.
 */
#include "engine/scene/data/vertex/XWeightSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XWeightSet, XVertexDataSet, .Schema = true)

ZefResult XWeightSet::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XWeightSet, m_WeightCount, "WeightCount", XVT_Uint16, 0, nullptr, nullptr), 0);
    cls->AddMField(XFieldDescriptor{"Weight", ZefFieldWord(ZEF_FIELD_OFFSET(XWeightSet, m_Weight), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}
