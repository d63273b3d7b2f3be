/*
 * Describes the particle arrays to the class system and checks them after a read. PositionSize
 * sets the particle count, and the other arrays are measured against it. Read runs the base read
 * first, then CheckCounts, and empties PositionSize when the check refuses the set.
 */
#include "engine/scene/data/geometry/XParticleSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

ZEF_IMPLEMENT_CLASS(XParticleSet, XGeometry, .Schema = true)

ZefResult XParticleSet::Schema(XContainerClass* cls)
{
    cls->AddMField(XFieldDescriptor{"PositionSize",
                                    ZefFieldWord(ZEF_FIELD_OFFSET(XParticleSet, m_PositionSize), kFieldArray),
                                    &XVT_Coord4f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Alpha", ZefFieldWord(ZEF_FIELD_OFFSET(XParticleSet, m_Alpha), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Color", ZefFieldWord(ZEF_FIELD_OFFSET(XParticleSet, m_Color), kFieldArray),
                                    &XVT_Color4f, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Frame", ZefFieldWord(ZEF_FIELD_OFFSET(XParticleSet, m_Frame), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    cls->AddMField(XFieldDescriptor{"Rotation", ZefFieldWord(ZEF_FIELD_OFFSET(XParticleSet, m_Rotation), kFieldArray),
                                    &XVT_Float32, nullptr, nullptr});
    return cls->FinishSchema();
}

ZefResult XParticleSet::CheckCounts() const
{
    // PositionSize alone defines the number of particles. An optional array may be empty, but one
    // that has entries must cover them all: with 3 positions, 2 alphas are refused.
    const uint32_t n = m_PositionSize.GetCount();
    if (!ZefParallelArrayFits(m_Alpha.GetCount(), n) || !ZefParallelArrayFits(m_Color.GetCount(), n) ||
        !ZefParallelArrayFits(m_Frame.GetCount(), n) || !ZefParallelArrayFits(m_Rotation.GetCount(), n))
        return ZefReportBadSet(this, "a per-particle array is shorter than PositionSize");
    return S_OK;
}

ZefResult XParticleSet::Read(XObjectInputStream* stream)
{
    ZefResult result = XGeometry::Read(stream);
    if (ZefFailed(result))
        return result;
    // The counts mean something only once the base read has filled the arrays. The failure is
    // still returned after the set is emptied, so the caller learns of it.
    result = CheckCounts();
    // A refused set holds no items, so nothing reads past its arrays.
    if (ZefFailed(result))
        m_PositionSize.Edit(0, kMFieldFreeEmpty);
    return result;
}
