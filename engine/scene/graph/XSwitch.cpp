/*
 * Registers the 64-bit child mask of a switch, with no bit set by default.
 */
#include "engine/scene/graph/XSwitch.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XSwitch, XCore, .Schema = true)

ZefResult XSwitch::Schema(XContainerClass* cls)
{
    const uint64_t zero = 0;
    if (XField* f = cls->Add(ZEF_FIELD(XSwitch, m_ChildMask, "ChildMask", XVT_Bitfield64)))
        f->SetDefault(&zero);
    return cls->FinishSchema();
}
