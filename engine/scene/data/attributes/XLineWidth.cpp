/*
 * Describes the width as one float field; its default, 1.0, is the value new objects start with.
 */
#include "engine/scene/data/attributes/XLineWidth.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XLineWidth, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XLineWidth::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XLineWidth, m_LineWidth, "LineWidth", XVT_Float32, 0, nullptr, nullptr), 1.0f);
    return cls->FinishSchema();
}
