/*
 * Registers the stored matrix and flags of a matrix core; the identity default leaves the children
 * where they are until a matrix is set.
 */
#include "engine/scene/graph/XMatrix.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XMatrix, XCore, .Schema = true)

ZefResult XMatrix::Schema(XContainerClass* cls)
{
    if (XField* f = cls->Add(ZEF_FIELD(XMatrix, m_Matrix, "Matrix", XVT_Matrix43f)))
        f->SetDefault(&XMatrix43::Identity);
    cls->Add(ZEF_FIELD(XMatrix, m_Flags, "Flags", XVT_Uint32), 0);
    return cls->FinishSchema();
}
