/*
 * Keeps four surface colours, a source selector for each of them and a shininess value together as
 * one scene attribute. Every setter stores its value first and then calls ZefMarkModified on the
 * object, so the mark follows the new state. The fields are public, and a direct write to one of
 * them skips that mark.
 */
#pragma once
// XMaterial: material colours for front and back faces, shininess Power, and which colours
// follow the vertex colour. Diffuse defaults to 0.2 and Ambient to 0.8 grey.
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/attributes/XAttribute.h"
#include "engine/scene/data/attributes/XAttributeEnums.h"

class XMaterial : public XAttribute
{
    ZEF_DECLARE_CLASS(XMaterial, XAttribute, "{38cc48ec-6caf-41fd-b74e-ed5c9e610bae}")
public:
    ZefColor4f m_Diffuse = {0.2f, 0.2f, 0.2f, 1.0f};
    ZefColor4f m_Ambient = {0.8f, 0.8f, 0.8f, 1.0f};
    // Alpha starts at 0 here and in Emissive, while Diffuse and Ambient start with alpha 1.
    ZefColor4f m_Specular = {0.0f, 0.0f, 0.0f, 0.0f};
    ZefColor4f m_Emissive = {0.0f, 0.0f, 0.0f, 0.0f};
    // By default the colour is taken from this material and not from the vertex colour; the other
    // three sources start the same way.
    uint32_t m_DiffuseSource = kMaterialColorSourceMaterial;
    uint32_t m_AmbientSource = kMaterialColorSourceMaterial;
    uint32_t m_SpecularSource = kMaterialColorSourceMaterial;
    uint32_t m_EmissiveSource = kMaterialColorSourceMaterial;
    float m_Power = 0.0f;

    void SetDiffuse(const ZefColor4f& value)
    {
        m_Diffuse = value;
        ZefMarkModified(this);
    }
    void SetAmbient(const ZefColor4f& value)
    {
        m_Ambient = value;
        ZefMarkModified(this);
    }
    void SetSpecular(const ZefColor4f& value)
    {
        m_Specular = value;
        ZefMarkModified(this);
    }
    void SetEmissive(const ZefColor4f& value)
    {
        m_Emissive = value;
        ZefMarkModified(this);
    }
    void SetDiffuseSource(uint32_t value)
    {
        m_DiffuseSource = value;
        ZefMarkModified(this);
    }
    void SetAmbientSource(uint32_t value)
    {
        m_AmbientSource = value;
        ZefMarkModified(this);
    }
    void SetSpecularSource(uint32_t value)
    {
        m_SpecularSource = value;
        ZefMarkModified(this);
    }
    void SetEmissiveSource(uint32_t value)
    {
        m_EmissiveSource = value;
        ZefMarkModified(this);
    }
    // The value is stored as given, with no clamping.
    void SetPower(float value)
    {
        m_Power = value;
        ZefMarkModified(this);
    }
};
