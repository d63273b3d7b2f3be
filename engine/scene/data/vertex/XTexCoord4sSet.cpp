/*
 * Registers the class and describes its one array field, so that "TexCoord" reaches m_TexCoord as
 * elements of type XVT_Coord4s.
 */
#include "engine/scene/data/vertex/XTexCoord4sSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexCoord4sSet, XTexCoordSet, .Schema = true)

ZefResult XTexCoord4sSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord4sSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord4s, nullptr, nullptr});
    return cls->FinishSchema();
}
