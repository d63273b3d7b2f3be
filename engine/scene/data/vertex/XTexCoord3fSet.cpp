#include "engine/scene/data/vertex/XTexCoord3fSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XTexCoord3fSet, XTexCoordSet, 0)

ZefResult XTexCoord3fSet::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(XFieldDescriptor{"TexCoord", ZefFieldWord(ZEF_FIELD_OFFSET(XTexCoord3fSet, m_TexCoord), kFieldArray),
                                    &XVT_Coord3f, nullptr, nullptr});
    return cls->FinishSchema();
}
