#include "engine/scene/data/vertex/XTexCoord4sSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexCoord4sSet, XTexCoordSet, .Initialise = &XTexCoord4sSet::Schema)

ZefResult XTexCoord4sSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord4sSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord4s, nullptr, nullptr});
    return cls->FinishSchema();
}
