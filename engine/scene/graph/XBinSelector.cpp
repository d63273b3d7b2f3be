#include "engine/scene/graph/XBinSelector.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XBinSelector, XGroup, 0)

ZefResult XBinSelector::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint8Field(ZEF_FIELD(XBinSelector, m_OpaqueBin, "OpaqueBin", XVT_Uint8), 1);
    cls->AddUint8Field(ZEF_FIELD(XBinSelector, m_TransparentBin, "TransparentBin", XVT_Uint8), 2);
    return cls->FinishSchema();
}
