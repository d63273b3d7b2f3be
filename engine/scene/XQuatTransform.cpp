/*
 * Implements XQuatTransform, an XMatrix with one quaternion field.
 */
#include "engine/scene/XQuatTransform.h"

#include "engine/runtime/XValueType.h"

ZEF_IMPLEMENT_SCENE_CONTAINER(XQuatTransform, XMatrix, 0)

ZefResult XQuatTransform::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    const XQuat initial = {0.0f, 0.0f, 1.0f, 0.0f};
    // The four-float colour adder is used with XVT_Quat as the type; the default is set only when
    // a field comes back.
    if (XField* f = cls->AddColor4fField(ZEF_FIELD(XQuatTransform, m_Quat, "Quat", XVT_Quat)))
        f->SetDefault(&initial);
    return cls->FinishSchema();
}
