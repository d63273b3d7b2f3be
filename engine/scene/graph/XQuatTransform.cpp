/*
 * Registers the quaternion of the transform through a marking field, so that writes by way of the
 * schema raise the same change flag as SetQuat. The matrix is left alone.
 */
#include "engine/scene/graph/XQuatTransform.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/base/XMarkingField.h"

namespace {
void MarkQuatChanged(XContainer* object)
{
    // Setting the quaternion to its own value changes nothing but the flag. The cast holds because
    // this hook is registered only for a field of XQuatTransform.
    static_cast<XQuatTransform*>(object)->SetQuat(static_cast<XQuatTransform*>(object)->GetQuat());
}
} // namespace

ZEF_IMPLEMENT_CLASS(XQuatTransform, XMatrix, .Schema = true)

ZefResult XQuatTransform::Schema(XContainerClass* cls)
{
    const XQuat initial = {0.0f, 0.0f, 1.0f, 0.0f};
    // Writes through the field interface set the quaternion's change flag, as SetQuat does.
    if (XField* f = cls->AddField(new XMarkingField(ZEF_FIELD(XQuatTransform, m_Quat, "Quat", XVT_Quat),
                                                    XFieldKind::FloatCompound, 0xF, &MarkQuatChanged)))
        f->SetDefault(&initial);
    return cls->FinishSchema();
}
