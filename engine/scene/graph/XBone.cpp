#include "engine/scene/graph/XBone.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBone, XInteriorNode, .Initialise = &XBone::Schema)

ZefResult XBone::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    if (XField* f = cls->AddMatrix4fField(ZEF_FIELD(XBone, m_PoseMatrix, "PoseMatrix", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    if (XField* f = cls->AddMatrix4fField(ZEF_FIELD(XBone, m_Transform, "Transform", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    cls->AddBooleanField(ZEF_FIELD(XBone, m_Affine, "Affine", XVT_Boolean), false);
    return cls->FinishSchema();
}
