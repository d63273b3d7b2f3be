#include "engine/scene/display/XMatrixEntry.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XMatrixEntry, XContainer, .Initialise = &XMatrixEntry::Schema)

ZefResult XMatrixEntry::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint16Field(ZEF_FIELD(XMatrixEntry, m_FrustumIntersectionMask, "FrustumIntersectionMask", XVT_Uint16), 0);
    if (XField* f = cls->AddMatrix4fField(ZEF_FIELD(XMatrixEntry, m_Matrix, "Matrix", XVT_Matrix4f)))
        f->SetDefault(&XMatrix4::Identity);
    return cls->FinishSchema();
}
