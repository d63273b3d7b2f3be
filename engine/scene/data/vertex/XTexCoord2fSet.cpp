/*
 * Registers the class and describes its one array field, so that "TexCoord" reaches m_TexCoord as
 * elements of type XVT_Coord2f.
 */
#include "engine/scene/data/vertex/XTexCoord2fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexCoord2fSet, XTexCoordSet, .Schema = true)

ZefResult XTexCoord2fSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord2fSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord2f, nullptr, nullptr});
    return cls->FinishSchema();
}
