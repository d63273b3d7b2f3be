/*
 * Adds a fractional bit count to the 16-bit normals and decodes them with it.
 */
#include "engine/scene/data/vertex/XNormal3sSet_1uScale.h"

#include "engine/runtime/described/XValueType.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(XNormal3sSet_1uScale, XNormal3sSet, .Schema = true)

ZefResult XNormal3sSet_1uScale::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XNormal3sSet_1uScale, m_FractionalBits, "FractionalBits", XVT_Uint8, 0, nullptr, nullptr), 0);
    return cls->FinishSchema();
}

XVector3 XNormal3sSet_1uScale::Decode(uint32_t i) const
{
    const ZefVec3s& s = m_Normal[i];
    // Seven bits give a scale of 1/128, so a stored 64 becomes 0.5; zero bits leave the integers
    // unscaled.
    const float scale = std::ldexp(1.0f, -int(m_FractionalBits));
    return XVector3{float(s.x) * scale, float(s.y) * scale, float(s.z) * scale};
}
