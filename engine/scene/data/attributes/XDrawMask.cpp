/*
 * Describes the mask as one unsigned 32-bit field with default 0, the value new objects start
 * with.
 */
#include "engine/scene/data/attributes/XDrawMask.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XDrawMask, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XDrawMask::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XDrawMask, m_Mask, "Mask", XVT_Uint32, 0, nullptr, nullptr), 0);
    return cls->FinishSchema();
}
