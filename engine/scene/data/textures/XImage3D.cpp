/*
 * Registers the slice count of an image as a 16-bit described field starting at 0.
 */
#include "engine/scene/data/textures/XImage3D.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XImage3D, XImage, .Schema = true)

ZefResult XImage3D::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XImage3D, m_Depth, "Depth", XVT_Uint16, 0, nullptr, nullptr), 0);
    return cls->FinishSchema();
}
