/*
 * Registers the group class and describes its two signed 8-bit shifts; the default of 0 leaves a
 * bin unchanged.
 */
#include "engine/scene/graph/XBinModifier.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBinModifier, XGroup, .Schema = true)

ZefResult XBinModifier::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XBinModifier, m_OpaqueModifier, "OpaqueModifier", XVT_Int8), 0);
    cls->Add(ZEF_FIELD(XBinModifier, m_TransparentModifier, "TransparentModifier", XVT_Int8), 0);
    return cls->FinishSchema();
}
