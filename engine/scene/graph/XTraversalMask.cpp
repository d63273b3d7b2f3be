#include "engine/scene/graph/XTraversalMask.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTraversalMask, XCore, .Initialise = &XTraversalMask::Schema)

ZefResult XTraversalMask::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(XTraversalMask, m_Mask, "Mask", XVT_Uint32), 0x7FFFFFFF);
    return cls->FinishSchema();
}
