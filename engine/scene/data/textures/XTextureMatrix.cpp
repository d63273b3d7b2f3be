/*
 * Registers the texture matrix as a described field that defaults to identity, as a new object
 * does.
 */
#include "engine/scene/data/textures/XTextureMatrix.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XTextureMatrix, XTextureGen, .Schema = true)

ZefResult XTextureMatrix::Schema(XContainerClass* cls)
{
    if (XField* f = cls->Add(ZEF_FIELD_EX(XTextureMatrix, m_Matrix, "Matrix", XVT_Matrix4f, 0, nullptr, nullptr)))
        f->SetDefault(&XMatrix4::Identity);
    return cls->FinishSchema();
}
