/*
 * Describes the switch as one Boolean field, off by default; equality is the inherited comparison,
 * which ignores the default mark.
 */
#include "engine/scene/data/attributes/XIgnoreVertexAlpha.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XIgnoreVertexAlpha, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XIgnoreVertexAlpha::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XIgnoreVertexAlpha, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    return cls->FinishSchema();
}
