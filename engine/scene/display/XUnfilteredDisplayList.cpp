#include "engine/scene/display/XUnfilteredDisplayList.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XUnfilteredDisplayList, XContainer, .Initialise = &XUnfilteredDisplayList::Schema)

ZefResult XUnfilteredDisplayList::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddMField(ZEF_MFIELD(XUnfilteredDisplayList, m_DisplayListStream, "DisplayListStream", XVT_Uint32));
    return cls->FinishSchema();
}
