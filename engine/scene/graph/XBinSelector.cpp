/*
 * Registers the group class and describes its two bin numbers, whose defaults repeat the member
 * initialisers and should change with them.
 */
#include "engine/scene/graph/XBinSelector.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBinSelector, XGroup, .Schema = true)

ZefResult XBinSelector::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XBinSelector, m_OpaqueBin, "OpaqueBin", XVT_Uint8), 1);
    cls->Add(ZEF_FIELD(XBinSelector, m_TransparentBin, "TransparentBin", XVT_Uint8), 2);
    return cls->FinishSchema();
}
