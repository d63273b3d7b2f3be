#include "engine/scene/graph/XSpotLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XSpotLight, XPointLight, .Initialise = &XSpotLight::Schema)

ZefResult XSpotLight::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    const XVector3 down = {0.0f, 0.0f, -1.0f};
    if (XField* f = cls->AddVector3fField(ZEF_FIELD(XSpotLight, m_Direction, "Direction", XVT_Vector3f)))
        f->SetDefault(&down);
    return cls->FinishSchema();
}
