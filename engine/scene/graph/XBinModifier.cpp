#include "engine/scene/graph/XBinModifier.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBinModifier, XGroup, .Initialise = &XBinModifier::Schema)

ZefResult XBinModifier::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint8Field(ZEF_FIELD(XBinModifier, m_OpaqueModifier, "OpaqueModifier", XVT_Int8), 0);
    cls->AddUint8Field(ZEF_FIELD(XBinModifier, m_TransparentModifier, "TransparentModifier", XVT_Int8), 0);
    return cls->FinishSchema();
}
