/*
 * Registers the bone class and describes its fields. Both matrices default to the identity, and a
 * stored Transform lasts only until UpdateTransform next overwrites it.
 */
#include "engine/scene/graph/XBone.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XBone, XInteriorNode, .Schema = true)

ZefResult XBone::Schema(XContainerClass* cls)
{
    if (XField* f = cls->Add(ZEF_FIELD(XBone, m_PoseMatrix, "PoseMatrix", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    if (XField* f = cls->Add(ZEF_FIELD(XBone, m_Transform, "Transform", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    cls->Add(ZEF_FIELD(XBone, m_Affine, "Affine", XVT_Boolean), false);
    return cls->FinishSchema();
}
