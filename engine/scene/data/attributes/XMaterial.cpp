/*
 * Describes a material to the class system: four colours, four enum fields that choose where each
 * colour is taken from, and a power. Equality is the inherited comparison, so two materials differ
 * as soon as one of these fields does.
 */
#include "engine/scene/data/attributes/XMaterial.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XMaterial, XAttribute, .Kind = kZefKindRenderAttribute, .Schema = true)

ZefResult XMaterial::Schema(XContainerClass* cls)
{
    {
        // Each colour has its own block so that the name kDefault can be used again.
        static const ZefColor4f kDefault = {0.2f, 0.2f, 0.2f, 1.0f};
        // This form of Add takes no default, so SetDefault needs the returned field; on null only
        // the default is skipped and the next field is still added.
        if (XField* f = cls->Add(ZEF_FIELD_EX(XMaterial, m_Diffuse, "Diffuse", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const ZefColor4f kDefault = {0.8f, 0.8f, 0.8f, 1.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XMaterial, m_Ambient, "Ambient", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        // Alpha is 0 here and in Emissive, but 1 in Diffuse and Ambient.
        static const ZefColor4f kDefault = {0.0f, 0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XMaterial, m_Specular, "Specular", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const ZefColor4f kDefault = {0.0f, 0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XMaterial, m_Emissive, "Emissive", XVT_Color4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    // The default, value 0, takes the colour from the material itself.
    cls->Add(ZEF_FIELD_EX(XMaterial, m_DiffuseSource, "DiffuseSource", XVT_Enum, 0, &kMaterialColorSourceEnum, nullptr),
             kMaterialColorSourceMaterial);
    cls->Add(ZEF_FIELD_EX(XMaterial, m_AmbientSource, "AmbientSource", XVT_Enum, 0, &kMaterialColorSourceEnum, nullptr),
             kMaterialColorSourceMaterial);
    cls->Add(
        ZEF_FIELD_EX(XMaterial, m_SpecularSource, "SpecularSource", XVT_Enum, 0, &kMaterialColorSourceEnum, nullptr),
        kMaterialColorSourceMaterial);
    cls->Add(
        ZEF_FIELD_EX(XMaterial, m_EmissiveSource, "EmissiveSource", XVT_Enum, 0, &kMaterialColorSourceEnum, nullptr),
        kMaterialColorSourceMaterial);
    cls->Add(ZEF_FIELD_EX(XMaterial, m_Power, "Power", XVT_Float32, 0, nullptr, nullptr), 0.0f);
    // Comes after the last Add, and its result is what Schema reports.
    return cls->FinishSchema();
}
