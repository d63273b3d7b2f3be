/*
 * Registers the cut-off and exponent that the OpenGL form adds to a spot light, with defaults
 * equal to the member initialisers.
 */
#include "engine/scene/graph/XOglSpotLight.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XOglSpotLight, XSpotLight, .Schema = true)

ZefResult XOglSpotLight::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD(XOglSpotLight, m_Cutoff, "Cutoff", XVT_Float32), 90.0f);
    cls->Add(ZEF_FIELD(XOglSpotLight, m_Exponent, "Exponent", XVT_Float32), 1.0f);
    return cls->FinishSchema();
}
