#include "engine/scene/graph/XBinSelector.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBinSelector, XGroup, .Initialise = &XBinSelector::Schema)

ZefResult XBinSelector::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint8Field(ZEF_FIELD(XBinSelector, m_OpaqueBin, "OpaqueBin", XVT_Uint8), 1);
    cls->AddUint8Field(ZEF_FIELD(XBinSelector, m_TransparentBin, "TransparentBin", XVT_Uint8), 2);
    return cls->FinishSchema();
}
