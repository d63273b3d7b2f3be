/*
 * Implements what all primitive sets share: the fields for the vertex sets, their release and the
 * check after loading. Read runs the base read and registers a fix-up, which later calls
 * CheckLoaded. That calls CheckCounts, which asks GetUsedCount how many vertices are needed and
 * passes the number to ZefCheckVertexSets. Both CheckCounts and GetUsedCount are virtual, so
 * derived sets fit their own rules into the same path.
 */
#include "engine/scene/data/geometry/XGeoSet.h"

#include "engine/runtime/described/XObjectInputStream.h"
#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

namespace {
const XContainerRefInfo kCoordSetRef = {"XCoordSet", {nullptr, nullptr}};
const XContainerRefInfo kNormalSetRef = {"XNormalSet", {nullptr, nullptr}};
const XContainerRefInfo kColorSetRef = {"XColorSet", {nullptr, nullptr}};
const XContainerRefInfo kTexCoordSetRef = {"XTexCoordSet", {nullptr, nullptr}};
const XContainerRefInfo kWeightSetRef = {"XWeightSet", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XGeoSet, XGeometry, .Schema = true)

XGeoSet::~XGeoSet()
{
    // The members are cleared through ZefReplaceRef, the same helper the setters use, so
    // references are given up the way they were taken.
    ZefReplaceRef(m_CoordSet, nullptr);
    ZefReplaceRef(m_NormalSet, nullptr);
    ZefReplaceRef(m_ColorSet, nullptr);
    ZefReplaceRef(m_TexCoordSet, nullptr);
    ZefReplaceRef(m_WeightSet, nullptr);
}

ZefResult XGeoSet::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XGeoSet, m_Flags, "Flags", XVT_Uint32, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XGeoSet, m_PrimitiveCount, "PrimitiveCount", XVT_Uint32, 0, nullptr, nullptr), 0);
    cls->Add(ZEF_FIELD_EX(XGeoSet, m_CoordSet, "CoordSet", XVT_Container, 0, &kCoordSetRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XGeoSet, m_NormalSet, "NormalSet", XVT_Container, 0, &kNormalSetRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XGeoSet, m_ColorSet, "ColorSet", XVT_Container, 0, &kColorSetRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XGeoSet, m_TexCoordSet, "TexCoordSet", XVT_Container, 0, &kTexCoordSetRef, nullptr));
    cls->Add(ZEF_FIELD_EX(XGeoSet, m_WeightSet, "WeightSet", XVT_Container, 0, &kWeightSetRef, nullptr));
    return cls->FinishSchema();
}

// The base class knows no primitive shape and reports zero vertices, with which CheckCounts passes
// whatever the sets hold.
bool XGeoSet::GetUsedCount(uint64_t* count) const
{
    *count = 0;
    return true;
}

ZefResult XGeoSet::CheckCounts() const
{
    uint64_t used = 0;
    if (!GetUsedCount(&used))
        return ZefReportBadSet(this, "a length or size array is shorter than PrimitiveCount");
    return ZefCheckVertexSets(this, used);
}

ZefResult XGeoSet::CheckLoaded()
{
    // The call is virtual, so an indexed set is checked through its index array here.
    ZefResult result = CheckCounts();
    // A refused set draws nothing, whatever the reader does with the failure.
    if (ZefFailed(result))
        m_PrimitiveCount = 0;
    return result;
}

namespace {
// The context is the XGeoSet pointer that Read registered, so the cast must name this same type
// and the set must still exist when the fix-up runs.
ZefResult CheckAfterLoad(void* context, XObjectInputStream*)
{
    return static_cast<XGeoSet*>(context)->CheckLoaded();
}
} // namespace

ZefResult XGeoSet::Read(XObjectInputStream* stream)
{
    ZefResult result = XGeometry::Read(stream);
    if (ZefFailed(result))
        return result;
    // Streams without fix-ups (a graph read object by object) check at once.
    if (ZefFailed(stream->RegisterFixup(this, &CheckAfterLoad, 0)))
        return CheckLoaded();
    // Success here means only that the record was read and the check is registered; a refusal
    // comes later, from CheckAfterLoad.
    return S_OK;
}
