/*
 * Registers the class as a render attribute and describes its one field, a boolean whose schema
 * default of false equals the member's initial value.
 */
#include "engine/scene/data/attributes/XPerPixelAlphaBlend.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPerPixelAlphaBlend, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XPerPixelAlphaBlend::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XPerPixelAlphaBlend, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    return cls->FinishSchema();
}
