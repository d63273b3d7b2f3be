/*
 * Registers the class and describes its one array field, so that "TexCoord" reaches m_TexCoord as
 * elements of type XVT_Coord3f.
 */
#include "engine/scene/data/vertex/XTexCoord3fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTexCoord3fSet, XTexCoordSet, .Schema = true)

ZefResult XTexCoord3fSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord3fSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    return cls->FinishSchema();
}
