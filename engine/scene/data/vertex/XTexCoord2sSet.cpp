#include "engine/scene/data/vertex/XTexCoord2sSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexCoord2sSet, XTexCoordSet, .Initialise = &XTexCoord2sSet::Schema)

ZefResult XTexCoord2sSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord2sSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord2s, nullptr, nullptr});
    return cls->FinishSchema();
}
