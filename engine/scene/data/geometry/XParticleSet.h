#pragma once
// XParticleSet: one entry per particle in parallel arrays: PositionSize (x, y, z and the size
// in w), Alpha, Color, Frame (texture frame) and Rotation.
#include "engine/runtime/described/MField.h"
#include "engine/scene/base/ZefSceneValues.h"
#include "engine/scene/data/geometry/XGeometry.h"

class XParticleSet : public XGeometry
{
    ZEF_DECLARE_CLASS(XParticleSet, XGeometry, "{e5bfafcc-d9f2-4dfd-9507-a68a34c25482}")
public:
    // Every non-empty per-particle array has an entry for each particle.
    ZefResult CheckCounts() const;
    ZefResult Read(XObjectInputStream* stream) override;

    MFieldArray<ZefVec4f> m_PositionSize;
    MFieldArray<float> m_Alpha;
    MFieldArray<ZefColor4f> m_Color;
    MFieldArray<float> m_Frame;
    MFieldArray<float> m_Rotation;
};
