#include "engine/scene/graph/XSwitch.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XSwitch, XCore, .Initialise = &XSwitch::Schema)

ZefResult XSwitch::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    const uint64_t zero = 0;
    if (XField* f = cls->AddGenericField(ZEF_FIELD(XSwitch, m_ChildMask, "ChildMask", XVT_Bitfield64)))
        f->SetDefault(&zero);
    return cls->FinishSchema();
}
