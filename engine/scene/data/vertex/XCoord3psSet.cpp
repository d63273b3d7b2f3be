/*
 * Extends the 16-bit position set with an origin and a scale, and overrides Decode to apply them
 * to the inherited Coord array.
 */
#include "engine/scene/data/vertex/XCoord3psSet.h"

#include "engine/runtime/described/XValueType.h"

ZEF_IMPLEMENT_CLASS(XCoord3psSet, XCoord3sSet, .Schema = true)

ZefResult XCoord3psSet::Schema(XContainerClass* cls)
{
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XCoord3psSet, m_Origin, "Origin", XVT_Coord3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    {
        static const XVector3 kDefault = {0.0f, 0.0f, 0.0f};
        if (XField* f = cls->Add(ZEF_FIELD_EX(XCoord3psSet, m_Scale, "Scale", XVT_Vector3f, 0, nullptr, nullptr)))
            f->SetDefault(&kDefault);
    }
    return cls->FinishSchema();
}

// With Origin.x 10 and Scale.x 0.5, a stored -4 gives 8. While Scale is still zero, each vertex
// decodes to Origin.
XVector3 XCoord3psSet::Decode(uint32_t i) const
{
    const ZefVec3s& s = m_Coord[i];
    return XVector3{m_Origin.x + float(s.x) * m_Scale.x, m_Origin.y + float(s.y) * m_Scale.y,
                    m_Origin.z + float(s.z) * m_Scale.z};
}
