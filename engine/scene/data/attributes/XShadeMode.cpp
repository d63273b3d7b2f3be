/*
 * Registers the render attribute and its one enum field, which is tied to kShadeModeEnum and
 * defaults to smooth shading.
 */
#include "engine/scene/data/attributes/XShadeMode.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XShadeMode, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XShadeMode::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XShadeMode, m_ShadeMode, "ShadeMode", XVT_Enum, 0, &kShadeModeEnum, nullptr),
             kShadeModeSmooth);
    return cls->FinishSchema();
}
