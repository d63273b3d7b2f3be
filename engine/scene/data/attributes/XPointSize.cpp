/*
 * Registers the render attribute and its single float field, whose schema default of 1.0 equals
 * the member's initial value.
 */
#include "engine/scene/data/attributes/XPointSize.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPointSize, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XPointSize::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XPointSize, m_PointSize, "PointSize", XVT_Float32, 0, nullptr, nullptr), 1.0f);
    return cls->FinishSchema();
}
