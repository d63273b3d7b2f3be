#include "engine/scene/data/attributes/XPerPixelAlphaBlend.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPerPixelAlphaBlend, XAttribute, .Kind = kZefKindRenderAttribute,
                    .Initialise = &XPerPixelAlphaBlend::Schema)

ZefResult XPerPixelAlphaBlend::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddBooleanField(ZEF_FIELD_EX(XPerPixelAlphaBlend, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr),
                         false);
    return cls->FinishSchema();
}
