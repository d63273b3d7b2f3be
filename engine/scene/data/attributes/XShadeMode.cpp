#include "engine/scene/data/attributes/XShadeMode.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XShadeMode, XAttribute, .Kind = kZefKindRenderAttribute, .Initialise = &XShadeMode::Schema)

ZefResult XShadeMode::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddEnumField(ZEF_FIELD_EX(XShadeMode, m_ShadeMode, "ShadeMode", XVT_Enum, 0, &kShadeModeEnum, nullptr),
                      kShadeModeSmooth);
    return cls->FinishSchema();
}
