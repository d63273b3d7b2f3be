#include "engine/scene/data/attributes/XIgnoreVertexAlpha.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIgnoreVertexAlpha, XAttribute, .Kind = kZefKindRenderAttribute,
                    .Initialise = &XIgnoreVertexAlpha::Schema)

ZefResult XIgnoreVertexAlpha::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddBooleanField(ZEF_FIELD_EX(XIgnoreVertexAlpha, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    return cls->FinishSchema();
}
