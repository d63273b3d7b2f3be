/*
 * Registers the switches, colours and captured matrix shared by the lights. The defaults repeat
 * the member initialisers, so a light is enabled, unscoped and purely diffuse white until
 * something is set.
 */
#include "engine/scene/graph/XLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XLight, XNode, .Schema = true)

ZefResult XLight::Schema(XContainerClass* cls)
{
    const XVector3 black = {0.0f, 0.0f, 0.0f};
    const XVector3 white = {1.0f, 1.0f, 1.0f};
    cls->Add(ZEF_FIELD(XLight, m_Enable, "Enable", XVT_Boolean), true);
    cls->Add(ZEF_FIELD(XLight, m_Scoped, "Scoped", XVT_Boolean), false);
    if (XField* f = cls->Add(ZEF_FIELD(XLight, m_AmbientColor, "AmbientColor", XVT_Color3f)))
        f->SetDefault(&black);
    if (XField* f = cls->Add(ZEF_FIELD(XLight, m_DiffuseColor, "DiffuseColor", XVT_Color3f)))
        f->SetDefault(&white);
    if (XField* f = cls->Add(ZEF_FIELD(XLight, m_SpecularColor, "SpecularColor", XVT_Color3f)))
        f->SetDefault(&black);
    // Transient, because the matrix belongs to the place where the last traversal met the light
    // and means nothing in a stored scene.
    if (XField* f = cls->Add(ZEF_TRANSIENT_FIELD(XLight, m_CapturedTransform, "CapturedTransform", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    return cls->FinishSchema();
}
