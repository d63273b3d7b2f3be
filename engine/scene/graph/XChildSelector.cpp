/*
 * Registers the core class and describes the selected index, which defaults to the first child.
 */
#include "engine/scene/graph/XChildSelector.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XChildSelector, XCore, .Schema = true)

ZefResult XChildSelector::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XChildSelector, m_SelectedChild, "SelectedChild", XVT_Uint32), 0);
    return cls->FinishSchema();
}
