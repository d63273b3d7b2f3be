#include "engine/scene/data/vertex/XTexCoord2fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XTexCoord2fSet, XTexCoordSet, 0)

ZefResult XTexCoord2fSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord2fSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord2f, nullptr, nullptr});
    return cls->FinishSchema();
}
