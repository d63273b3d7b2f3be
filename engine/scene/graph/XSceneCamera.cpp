#include "engine/scene/graph/XSceneCamera.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XSceneCamera, XNode, .Initialise = &XSceneCamera::Schema)

ZefResult XSceneCamera::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    const float zero[2] = {0.0f, 0.0f};
    cls->AddFloat32Field(ZEF_FIELD(XSceneCamera, m_FocalLength, "FocalLength", XVT_Float32), 0.0f);
    cls->AddFloat32Field(ZEF_FIELD(XSceneCamera, m_NearClip, "NearClip", XVT_Float32), 0.0f);
    cls->AddFloat32Field(ZEF_FIELD(XSceneCamera, m_FarClip, "FarClip", XVT_Float32), 0.0f);
    if (XField* f = cls->AddVector2fField(ZEF_FIELD(XSceneCamera, m_Aperture, "Aperture", XVT_Vector2f)))
        f->SetDefault(zero);
    return cls->FinishSchema();
}
