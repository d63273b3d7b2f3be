/*
 * Registers the render attribute and its one boolean field, which defaults to true, so depth
 * writes are on unless switched off.
 */
#include "engine/scene/data/attributes/XZBufferWriteEnable.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XZBufferWriteEnable, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XZBufferWriteEnable::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XZBufferWriteEnable, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), true);
    return cls->FinishSchema();
}
