#include "engine/scene/animation/XExpandedAnimInfo.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XExpandedAnimInfo, XContainer, .Initialise = &XExpandedAnimInfo::Schema)

ZefResult XExpandedAnimInfo::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(XExpandedAnimInfo, m_Flags, "Flags", XVT_Uint32), 0);
    return cls->FinishSchema();
}
