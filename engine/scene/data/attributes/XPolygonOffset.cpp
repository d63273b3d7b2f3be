/*
 * Registers the render attribute with two float fields; both default to 0, as the members do, and
 * together these zeros mean no depth offset.
 */
#include "engine/scene/data/attributes/XPolygonOffset.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPolygonOffset, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XPolygonOffset::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XPolygonOffset, m_ZOffset, "ZOffset", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XPolygonOffset, m_ZSlopeScale, "ZSlopeScale", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    return cls->FinishSchema();
}
