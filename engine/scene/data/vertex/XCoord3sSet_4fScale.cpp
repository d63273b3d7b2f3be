/*
 * Adds a per-axis Scale to the 16-bit position set and overrides Decode to use it.
 */
#include "engine/scene/data/vertex/XCoord3sSet_4fScale.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord3sSet_4fScale, XCoord3sSet, .Schema = true)

ZefResult XCoord3sSet_4fScale::Schema(XContainerClass* cls)
{
    {
        static const ZefVec4f kDefault = {0.0f, 0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XCoord3sSet_4fScale, m_Scale, "Scale", XVT_Coord4f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}

// With Scale.x 2, a stored 16384 gives 1 and -32768 gives -2. The default Scale of zero collapses
// all positions to zero.
XVector3 XCoord3sSet_4fScale::Decode(uint32_t i) const
{
    const ZefVec3s& s = m_Coord[i];
    return XVector3{float(s.x) * m_Scale.x / 32768.0f, float(s.y) * m_Scale.y / 32768.0f,
                    float(s.z) * m_Scale.z / 32768.0f};
}
