#include "engine/scene/data/vertex/XIndexArray.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIndexArray, XContainer, .Initialise = &XIndexArray::Schema)

ZefResult XIndexArray::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(
        ZEF_FIELD_EX(XIndexArray, m_IndexAPIHandle, "IndexAPIHandle", XVT_Uint32, kFieldTransient, nullptr, nullptr),
        0);
    return cls->FinishSchema();
}
