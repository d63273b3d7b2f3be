/*
 * Registers the Direction field of a directional light under XLight's class, with the same default
 * that the member initialiser gives a new object.
 */
#include "engine/scene/graph/XDirectionalLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XDirectionalLight, XLight, .Schema = true)

ZefResult XDirectionalLight::Schema(XContainerClass* cls)
{
    const XVector3 down = {0.0f, 0.0f, -1.0f};
    if (XField* f = cls->Add(ZEF_FIELD(XDirectionalLight, m_Direction, "Direction", XVT_Vector3f)))
        f->SetDefault(&down);
    return cls->FinishSchema();
}
