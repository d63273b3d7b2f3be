/*
 * Describes the fill mode as one enum field named through kFillModeEnum, with kFillModeSolid as
 * schema and member default.
 */
#include "engine/scene/data/attributes/XFillMode.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XFillMode, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XFillMode::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XFillMode, m_FillMode, "FillMode", XVT_Enum, 0, &kFillModeEnum, nullptr), kFillModeSolid);
    return cls->FinishSchema();
}
