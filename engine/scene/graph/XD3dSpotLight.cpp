/*
 * Registers the light class and describes three float cone parameters; their defaults repeat the
 * member initialisers, so the two places should change together.
 */
#include "engine/scene/graph/XD3dSpotLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XD3dSpotLight, XSpotLight, .Schema = true)

ZefResult XD3dSpotLight::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XD3dSpotLight, m_Inner, "Inner", XVT_Float32), 0.0f);
    cls->Add(ZEF_FIELD(XD3dSpotLight, m_Falloff, "Falloff", XVT_Float32), 1.0f);
    cls->Add(ZEF_FIELD(XD3dSpotLight, m_Outer, "Outer", XVT_Float32), 90.0f);
    return cls->FinishSchema();
}
