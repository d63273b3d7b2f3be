#include "engine/scene/graph/XChildSelector.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XChildSelector, XCore, .Initialise = &XChildSelector::Schema)

ZefResult XChildSelector::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(XChildSelector, m_SelectedChild, "SelectedChild", XVT_Uint32), 0);
    return cls->FinishSchema();
}
