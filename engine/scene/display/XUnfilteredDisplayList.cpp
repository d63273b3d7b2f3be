/*
 * Registers the class and describes its token stream as one array field of 32-bit unsigned values,
 * without interpreting the tokens.
 */
#include "engine/scene/display/XUnfilteredDisplayList.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XUnfilteredDisplayList, XContainer, .Schema = true)

ZefResult XUnfilteredDisplayList::Schema(XContainerClass* cls)
{
    cls->AddMField(ZEF_MFIELD(XUnfilteredDisplayList, m_DisplayListStream, "DisplayListStream", XVT_Uint32));
    return cls->FinishSchema();
}
