/*
 * Registers the direction that turns a point light into a spot light; its default matches the
 * member initialiser, along negative z.
 */
#include "engine/scene/graph/XSpotLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XSpotLight, XPointLight, .Schema = true)

ZefResult XSpotLight::Schema(XContainerClass* cls)
{
    const XVector3 down = {0.0f, 0.0f, -1.0f};
    if (XField* f = cls->Add(ZEF_FIELD(XSpotLight, m_Direction, "Direction", XVT_Vector3f)))
        f->SetDefault(&down);
    return cls->FinishSchema();
}
