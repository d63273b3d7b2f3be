/*
 * Registers the class and describes its one array field, so that "TexCoord" reaches m_TexCoord as
 * elements of type XVT_Coord2s.
 */
#include "engine/scene/data/vertex/XTexCoord2sSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexCoord2sSet, XTexCoordSet, .Schema = true)

ZefResult XTexCoord2sSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord2sSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord2s, nullptr, nullptr});
    return cls->FinishSchema();
}
