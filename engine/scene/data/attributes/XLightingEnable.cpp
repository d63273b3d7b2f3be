#include "engine/scene/data/attributes/XLightingEnable.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XLightingEnable, XAttribute, .Kind = kZefKindRenderAttribute,
                    .Initialise = &XLightingEnable::Schema)

ZefResult XLightingEnable::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddBooleanField(ZEF_FIELD_EX(XLightingEnable, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->AddBooleanField(ZEF_FIELD_EX(XLightingEnable, m_TwoSided, "TwoSided", XVT_Boolean, 0, nullptr, nullptr),
                         false);
    cls->AddBooleanField(ZEF_FIELD_EX(XLightingEnable, m_LocalViewer, "LocalViewer", XVT_Boolean, 0, nullptr, nullptr),
                         false);
    cls->AddEnumField(
        ZEF_FIELD_EX(XLightingEnable, m_Normalize, "Normalize", XVT_Enum, 0, &kNormalizeModeEnum, nullptr),
        kNormalizeNever);
    {
        static const ZefColor4f kDefault = {0.0f, 0.0f, 0.0f, 1.0f};
        if (XField* f = cls->AddColor4fField(
                ZEF_FIELD_EX(XLightingEnable, m_AmbientColor, "AmbientColor", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}

bool XLightingEnable::IsEqual(XAttribute* other)
{
    if (ZefBothDisabledDefaults(this, other))
        return true;
    return XAttribute::IsEqual(other);
}
