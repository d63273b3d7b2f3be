/*
 * Describes the fog fields, with defaults equal to the member initialisers, and compares two fogs.
 */
#include "engine/scene/data/attributes/XFog.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XFog, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XFog::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XFog, m_Enable, "Enable", XVT_Boolean, 0, nullptr, nullptr), false);
    cls->Add(ZEF_FIELD_EX(XFog, m_Mode, "Mode", XVT_Enum, 0, &kFogModeEnum, nullptr), kFogModeLinear);
    {
        // The colour default is passed by address, unlike the scalar defaults given straight to
        // Add; static storage keeps that address valid after Schema returns.
        static const ZefColor4f kDefault = {0.0f, 0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XFog, m_Color, "Color", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    cls->Add(ZEF_FIELD_EX(XFog, m_Start, "Start", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    cls->Add(ZEF_FIELD_EX(XFog, m_End, "End", XVT_Float32, 0, nullptr, nullptr), 1.0f);
    cls->Add(ZEF_FIELD_EX(XFog, m_Density, "Density", XVT_Float32, 0, nullptr, nullptr), 1.0f);
    return cls->FinishSchema();
}

bool XFog::IsEqual(XAttribute* other)
{
    // Without this shortcut two disabled default fogs with Density 1.0 and 0.5 would compare
    // unequal.
    if (ZefBothDisabledDefaults(this, other))
        return true;
    return XAttribute::IsEqual(other);
}
