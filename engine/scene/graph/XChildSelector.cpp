#include "engine/scene/graph/XChildSelector.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/actions/XAction.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XChildSelector, XCore, 0)

ZefResult XChildSelector::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint32Field(ZEF_FIELD(XChildSelector, m_SelectedChild, "SelectedChild", XVT_Uint32), 0);
    return cls->FinishSchema();
}

ZefResult XChildSelector::VisitSelectedChild(XAction* action, XContainer* core)
{
    return action->VisitCurrentGroupChild(static_cast<XChildSelector*>(core)->m_SelectedChild);
}
