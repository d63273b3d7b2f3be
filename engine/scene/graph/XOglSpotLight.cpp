#include "engine/scene/graph/XOglSpotLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XOglSpotLight, XSpotLight, .Initialise = &XOglSpotLight::Schema)

ZefResult XOglSpotLight::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddFloat32Field(ZEF_FIELD(XOglSpotLight, m_Cutoff, "Cutoff", XVT_Float32), 90.0f);
    cls->AddFloat32Field(ZEF_FIELD(XOglSpotLight, m_Exponent, "Exponent", XVT_Float32), 1.0f);
    return cls->FinishSchema();
}
