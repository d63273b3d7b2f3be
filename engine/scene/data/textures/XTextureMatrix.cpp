#include "engine/scene/data/textures/XTextureMatrix.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTextureMatrix, XTextureGen, .Initialise = &XTextureMatrix::Schema)

ZefResult XTextureMatrix::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    if (XField* f =
            cls->AddMatrix4fField(ZEF_FIELD_EX(XTextureMatrix, m_Matrix, "Matrix", XVT_Matrix4f, 0, nullptr, nullptr)))
        f->SetDefault(&XMatrix4::Identity);
    return cls->FinishSchema();
}
