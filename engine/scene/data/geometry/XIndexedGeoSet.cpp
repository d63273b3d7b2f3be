/*
 * Adds an index array to the geometry set and replaces the vertex check with an indexed one.
 * Loading still runs through XGeoSet, whose CheckLoaded reaches the override here.
 */
#include "engine/scene/data/geometry/XIndexedGeoSet.h"

#include "engine/runtime/described/XValueType.h"
#include "engine/scene/data/geometry/XGeoSetChecks.h"

namespace {
const XContainerRefInfo kIndexSetRef = {"XIndexArray", {nullptr, nullptr}};
} // namespace

ZEF_IMPLEMENT_CLASS(XIndexedGeoSet, XGeoSet, .Schema = true)

XIndexedGeoSet::~XIndexedGeoSet()
{
    ZefReplaceRef(m_IndexSet, nullptr);
}

ZefResult XIndexedGeoSet::Schema(XContainerClass* cls)
{
    cls->Add(ZEF_FIELD_EX(XIndexedGeoSet, m_IndexSet, "IndexSet", XVT_Container, 0, &kIndexSetRef, nullptr));
    return cls->FinishSchema();
}

ZefResult XIndexedGeoSet::CheckCounts() const
{
    uint64_t used = 0;
    if (!GetUsedCount(&used))
        return ZefReportBadSet(this, "a length or size array is shorter than PrimitiveCount");
    // The used count means indices here, not vertices, so it is compared with the index array
    // first.
    return ZefCheckIndexedSets(this, m_IndexSet, used);
}
