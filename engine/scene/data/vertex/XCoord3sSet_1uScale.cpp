#include "engine/scene/data/vertex/XCoord3sSet_1uScale.h"

#include "engine/runtime/described/XValueType.h"

#include <cmath>

ZEF_IMPLEMENT_CLASS(XCoord3sSet_1uScale, XCoord3sSet, .Schema = true)

ZefResult XCoord3sSet_1uScale::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XCoord3sSet_1uScale, m_FractionalBits, "FractionalBits", XVT_Uint8, 0, nullptr, nullptr), 0);
    return cls->FinishSchema();
}

XVector3 XCoord3sSet_1uScale::Decode(uint32_t i) const
{
    const ZefVec3s& s = m_Coord[i];
    // Exact for every bit count a file can hold; no shift of a negative number.
    const float scale = std::ldexp(1.0f, -int(m_FractionalBits));
    return XVector3{float(s.x) * scale, float(s.y) * scale, float(s.z) * scale};
}
