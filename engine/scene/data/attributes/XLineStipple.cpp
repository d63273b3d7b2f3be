#include "engine/scene/data/attributes/XLineStipple.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XLineStipple, XAttribute, .Kind = kZefKindRenderAttribute, .Initialise = &XLineStipple::Schema)

ZefResult XLineStipple::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint16Field(ZEF_FIELD_EX(XLineStipple, m_RepeatFactor, "RepeatFactor", XVT_Uint16, 0, nullptr, nullptr), 1);
    cls->AddUint16Field(ZEF_FIELD_EX(XLineStipple, m_Pattern, "Pattern", XVT_Uint16, 0, nullptr, nullptr), 0xFFFF);
    return cls->FinishSchema();
}
