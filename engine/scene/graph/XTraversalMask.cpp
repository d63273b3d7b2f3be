/*
 * Registers Mask as a named field whose default sets every bit but the top one, the same value the
 * member starts with.
 */
#include "engine/scene/graph/XTraversalMask.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTraversalMask, XCore, .Schema = true)

ZefResult XTraversalMask::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XTraversalMask, m_Mask, "Mask", XVT_Uint32), 0x7FFFFFFF);
    return cls->FinishSchema();
}
