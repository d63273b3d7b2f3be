/*
 * Describes the lighting switch and light model fields, with defaults equal to the member
 * initialisers, and compares two such objects.
 */
#include "engine/scene/data/attributes/XLightingEnable.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XLightingEnable, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XLightingEnable::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XLightingEnable, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->Add(ZEF_FIELD_EX(XLightingEnable, m_TwoSided, "TwoSided", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->Add(ZEF_FIELD_EX(XLightingEnable, m_LocalViewer, "LocalViewer", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->Add(ZEF_FIELD_EX(XLightingEnable, m_Normalize, "Normalize", XVT_Enum, 0, &kNormalizeModeEnum, nullptr),
             kNormalizeNever);
    {
        // Black with alpha 1, so a new object adds no ambient colour; it must stay equal to the
        // initialiser of m_AmbientColor.
        static const ZefColor4f kDefault = {0.0f, 0.0f, 0.0f, 1.0f};
        if (XField* f = cls->Add(
                ZEF_FIELD_EX(XLightingEnable, m_AmbientColor, "AmbientColor", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}

bool XLightingEnable::IsEqual(XAttribute* other)
{
    // Comes before the base comparison, so two disabled default objects match even if one has
    // TwoSided set and the other not.
    if (ZefBothDisabledDefaults(this, other))
        return true;
    return XAttribute::IsEqual(other);
}
