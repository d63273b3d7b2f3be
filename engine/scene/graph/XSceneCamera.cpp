/*
 * Registers the lens fields of a scene camera, all zero by default, so a camera with missing
 * values cannot be told from one never filled.
 */
#include "engine/scene/graph/XSceneCamera.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XSceneCamera, XNode, .Schema = true)

ZefResult XSceneCamera::Schema(XContainerClass* cls)
{
    const float zero[2] = {0.0f, 0.0f};
    cls->Add(ZEF_FIELD(XSceneCamera, m_FocalLength, "FocalLength", XVT_Float32), 0.0f);
    cls->Add(ZEF_FIELD(XSceneCamera, m_NearClip, "NearClip", XVT_Float32), 0.0f);
    cls->Add(ZEF_FIELD(XSceneCamera, m_FarClip, "FarClip", XVT_Float32), 0.0f);
    // The aperture is one two-float field, and the array passes as the pointer to its default.
    if (XField* f = cls->Add(ZEF_FIELD(XSceneCamera, m_Aperture, "Aperture", XVT_Vector2f)))
        f->SetDefault(zero);
    return cls->FinishSchema();
}
