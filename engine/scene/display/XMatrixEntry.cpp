/*
 * Registers the class and describes its mask and matrix; the matrix default is set only if adding
 * the field succeeded, and matches the member's own initial value.
 */
#include "engine/scene/display/XMatrixEntry.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XMatrixEntry, XContainer, .Schema = true)

ZefResult XMatrixEntry::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XMatrixEntry, m_FrustumIntersectionMask, "FrustumIntersectionMask", XVT_Uint16), 0);
    if (XField* f = cls->Add(ZEF_FIELD(XMatrixEntry, m_Matrix, "Matrix", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    return cls->FinishSchema();
}
