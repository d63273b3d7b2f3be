#include "engine/scene/graph/XDirectionalLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XDirectionalLight, XLight, .Initialise = &XDirectionalLight::Schema)

ZefResult XDirectionalLight::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    const XVector3 down = {0.0f, 0.0f, -1.0f};
    if (XField* f = cls->AddVector3fField(ZEF_FIELD(XDirectionalLight, m_Direction, "Direction", XVT_Vector3f)))
        f->SetDefault(&down);
    return cls->FinishSchema();
}
