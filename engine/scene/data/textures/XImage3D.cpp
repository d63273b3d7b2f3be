#include "engine/scene/data/textures/XImage3D.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XImage3D, XImage, .Initialise = &XImage3D::Schema)

ZefResult XImage3D::Schema(ZefClass* c)
{
    XContainerClass* cls = static_cast<XContainerClass*>(c);
    cls->AddUint16Field(ZEF_FIELD_EX(XImage3D, m_Depth, "Depth", XVT_Uint16, 0, nullptr, nullptr), 0);
    return cls->FinishSchema();
}
