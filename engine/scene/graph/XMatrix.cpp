#include "engine/scene/graph/XMatrix.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XMatrix, XCore, .Initialise = &XMatrix::Schema)

ZefResult XMatrix::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    if (XField* f = cls->AddMatrix43fField(ZEF_FIELD(XMatrix, m_Matrix, "Matrix", XVT_Matrix43f)))
        f->SetDefault(&XMatrix43::Identity);
    cls->AddUint32Field(ZEF_FIELD(XMatrix, m_Flags, "Flags", XVT_Uint32), 0);
    return cls->FinishSchema();
}
