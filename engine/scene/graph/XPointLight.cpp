/*
 * Registers position, range and the three attenuation factors of a point light.
 */
#include "engine/scene/graph/XPointLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XPointLight, XLight, .Schema = true)

ZefResult XPointLight::Schema(XContainerClass* cls)
{
    const XVector3 origin = {0.0f, 0.0f, 0.0f};
    if (XField* f = cls->Add(ZEF_FIELD(XPointLight, m_Position, "Position", XVT_Coord3f)))
        f->SetDefault(&origin);
    cls->Add(ZEF_FIELD(XPointLight, m_Range, "Range", XVT_Float32), 0.0f);
    // With the defaults 1, 0, 0 the OpenGL factor 1 / (c + l*d + q*d*d) is 1 at every distance d,
    // so an untouched light does not fade.
    cls->Add(ZEF_FIELD(XPointLight, m_ConstantAttenuation, "ConstantAttenuation", XVT_Float32), 1.0f);
    cls->Add(ZEF_FIELD(XPointLight, m_LinearAttenuation, "LinearAttenuation", XVT_Float32), 0.0f);
    cls->Add(ZEF_FIELD(XPointLight, m_QuadraticAttenuation, "QuadraticAttenuation", XVT_Float32), 0.0f);
    return cls->FinishSchema();
}
