/*
 * Replaces indexed geometry in shapes by plain geometry whose vertices are written out in index
 * order. VisitShape dispatches its geometry, VisitIndexedGeoSet builds the plain set and
 * dispatches the index set and then the vertex sets, and their handlers store expanded copies
 * through Store. The handlers talk to each other only through the action's members: the geometry
 * being built, the current indices and the open multi-set. The source geometry is not edited; the
 * shape gets the new set once it is complete, and otherwise keeps the old one.
 */
#include "engine/resources/convert/XDeindexAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefCore.h"
#include "engine/scene/data/geometry/XIndexedLineSet.h"
#include "engine/scene/data/geometry/XIndexedLineStripSet.h"
#include "engine/scene/data/geometry/XIndexedPointSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleFanSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleSet.h"
#include "engine/scene/data/geometry/XIndexedTriangleStripSet.h"
#include "engine/scene/data/geometry/XLineSet.h"
#include "engine/scene/data/geometry/XLineStripSet.h"
#include "engine/scene/data/geometry/XPointSet.h"
#include "engine/scene/data/geometry/XTriangleFanSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/vertex/XColor4fSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XTexCoord4sSet.h"
#include "engine/scene/graph/XShape.h"

#include <cstring>

ZEF_IMPLEMENT_CLASS(XDeindexAction, XAction)

namespace {
const XActionMethodRow kDeindexActionRows[] = {
    {&XShape::kClassGuid, &XDeindexAction::VisitShape, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XDeindexAction::VisitPlainGeoSet, kActionModeExact, 0},
    {&XIndexedGeoSet::kClassGuid, &XDeindexAction::VisitIndexedGeoSet, kActionModeExact, 0},
    {&XCoord3sSet::kClassGuid, &XDeindexAction::ExpandCoord3s, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XDeindexAction::ExpandCoord3f, kActionModeExact, 0},
    {&XCoord4fSet::kClassGuid, &XDeindexAction::ExpandCoord4f, kActionModeExact, 0},
    {&XTexCoord4sSet::kClassGuid, &XDeindexAction::ExpandTexCoord4s, kActionModeExact, 0},
    {&XNormal3fSet::kClassGuid, &XDeindexAction::ExpandNormal3f, kActionModeExact, 0},
    {&XConstColorSet::kClassGuid, &XDeindexAction::CopyConstColor, kActionModeExact, 0},
    {&XColor4fSet::kClassGuid, &XDeindexAction::ExpandColor4f, kActionModeExact, 0},
    {&XColor4ubSet::kClassGuid, &XDeindexAction::ExpandColor4ub, kActionModeExact, 0},
    {&XTexCoord2fSet::kClassGuid, &XDeindexAction::ExpandTexCoord2f, kActionModeExact, 0},
    {&XMultiTexCoordSet::kClassGuid, &XDeindexAction::VisitMultiTexCoords, kActionModeExact, 0},
    {&XIndexSet::kClassGuid, &XDeindexAction::VisitIndexSet, kActionModeExact, 0},
    {&XWeightSet::kClassGuid, &XDeindexAction::ExpandWeights, kActionModeExact, 0},
    {&XPaletteWeightSet::kClassGuid, &XDeindexAction::ExpandPaletteWeights, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// The plain class made for each indexed class; the search ends with these six.
struct PlainForm
{
    const ZefClass* Indexed;
    const ZefGuid* Plain;
};
// Matched by exact class in VisitIndexedGeoSet, so a class derived from one of these finds no
// plain form and stays indexed.
const PlainForm kPlainForms[] = {
    {&XIndexedTriangleSet::sClass, &XTriangleSet::kClassGuid},
    {&XIndexedTriangleStripSet::sClass, &XTriangleStripSet::kClassGuid},
    {&XIndexedTriangleFanSet::sClass, &XTriangleFanSet::kClassGuid},
    {&XIndexedLineSet::sClass, &XLineSet::kClassGuid},
    {&XIndexedLineStripSet::sClass, &XLineStripSet::kClassGuid},
    {&XIndexedPointSet::sClass, &XPointSet::kClassGuid},
};

const char* ClassName(XContainer* object)
{
    return object->GetClass()->GetName();
}

ZefResult CopyLengths(const MFieldArray<uint16_t>& from, MFieldArray<uint16_t>& to)
{
    // An empty source leaves the target as it was created and counts as success.
    const uint32_t n = from.GetCount();
    if (n == 0)
        return S_OK;
    uint16_t* out = to.Edit(n, kMFieldDiscard);
    if (out == nullptr)
        return E_OUTOFMEMORY;
    std::memcpy(out, from.GetData(), n * sizeof(uint16_t));
    return S_OK;
}

// to[i * per .. ] = from[indices[i] * per .. ], per elements for each of the n indices; every
// index is checked against the source array.
template <class T>
ZefResult ExpandArray(const MFieldArray<T>& from, MFieldArray<T>& to, const uint16_t* indices, uint32_t n, uint32_t per,
                      const char* className)
{
    // Counts whole vertices only: 10 elements at 3 per vertex make 3 vertices, so indices 0 to 2
    // pass. All indices are checked before the target is touched, so a bad one leaves it
    // unchanged.
    const uint64_t available = per != 0 ? from.GetCount() / per : 0;
    for (uint32_t i = 0; i < n; ++i) {
        if (per != 0 && indices[i] >= available) {
            ZefReportErrorF("XDeindexAction: index %u (entry %u) is beyond the %llu vertices of a %s\r\n",
                            unsigned(indices[i]), i, static_cast<unsigned long long>(available), className);
            return E_INVALIDARG;
        }
    }
    // The product is formed in 64 bits, as n * per could wrap in 32; the limit below is tested
    // before it is narrowed for Edit.
    const uint64_t total = uint64_t(n) * per;
    // No indices or no elements per vertex gives an empty array. The target is emptied explicitly,
    // since callers pass the array of a clone and not a fresh one.
    if (total == 0) {
        to.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
        return S_OK;
    }
    if (total > MFieldBlock::kMaxBytes / sizeof(T)) {
        ZefReportErrorF("XDeindexAction: %u indices of a %s need more than an array holds\r\n", n, className);
        return E_OUTOFMEMORY;
    }
    T* out = to.Edit(uint32_t(total), kMFieldDiscard);
    if (out == nullptr)
        return E_OUTOFMEMORY;
    const T* in = from.GetData();
    // Vertices used more than once are repeated: indices 2, 0, 2 with per = 2 copy elements 4-5,
    // 0-1 and 4-5, giving 6 elements in all.
    for (uint32_t i = 0; i < n; ++i)
        std::memcpy(out + size_t(i) * per, in + size_t(indices[i]) * per, per * sizeof(T));
    return S_OK;
}

// A copy of the vertex set with its array (per elements a vertex) expanded, stored in slot.
template <class Set, class T>
ZefResult ExpandSet(XAction* action, XContainer* container, MFieldArray<T> Set::*array, uint32_t per,
                    XDeindexAction::Slot slot)
{
    // The member pointer lets one template serve sets whose arrays differ in name and type.
    // Cloning first carries over the set's other fields, and only the named array is then
    // rewritten from the source. A failed expansion returns before Store, so no half-filled copy
    // reaches the new geometry.
    auto* self = static_cast<XDeindexAction*>(action);
    if (!self->IsExpanding())
        return S_OK;
    uint32_t n = 0;
    const uint16_t* indices = self->GetIndices(&n);
    ZefPtr<XContainer> clone(XContainer::Clone(container));
    if (clone == nullptr)
        return E_OUTOFMEMORY;
    const ZefResult result = ExpandArray(static_cast<Set*>(container)->*array, static_cast<Set*>(clone.Get())->*array,
                                         indices, n, per, ClassName(container));
    if (ZefFailed(result))
        return result;
    return self->Store(clone.Get(), slot);
}
} // namespace

ZEF_ACTION_METHODS(XDeindexAction, kDeindexActionRows)

XDeindexAction::~XDeindexAction() = default;

// Runs at both ends of a walk: beforehand so that nothing left from an earlier graph is picked up,
// afterwards so that the action does not keep geometry alive.
void XDeindexAction::ReleaseWorkingReferences()
{
    m_NewGeometry = nullptr;
    m_CurrentMulti = nullptr;
    m_IndexSet = nullptr;
}

ZefResult XDeindexAction::PreApply(XContainer*)
{
    ReleaseWorkingReferences();
    return S_OK;
}

ZefResult XDeindexAction::PostApply(XContainer*)
{
    ReleaseWorkingReferences();
    return S_OK;
}

ZefResult XDeindexAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

const uint16_t* XDeindexAction::GetIndices(uint32_t* count) const
{
    *count = m_IndexSet != nullptr ? m_IndexSet->m_Index.GetCount() : 0;
    // Without an index set the result is null with a count of 0, from which ExpandArray makes
    // empty arrays. The pointer belongs to the index set and is good only while that set is held
    // and its array unchanged.
    return m_IndexSet != nullptr ? m_IndexSet->m_Index.GetData() : nullptr;
}

ZefResult XDeindexAction::Store(XContainer* expanded, Slot slot)
{
    // While a multi-set is open, texture coordinates are appended to it in the order of dispatch;
    // otherwise they go into the geometry's single slot. The other slots ignore the multi-set.
    if (slot == Slot::TexCoord && m_CurrentMulti != nullptr)
        return m_CurrentMulti->m_TexCoordSets.Append(static_cast<XTexCoordSet*>(expanded));
    // The casts are unchecked, so a caller must pass the slot that fits the class of the expanded
    // set.
    switch (slot) {
    case Slot::Coord:
        m_NewGeometry->SetCoordSet(static_cast<XCoordSet*>(expanded));
        break;
    case Slot::Normal:
        m_NewGeometry->SetNormalSet(static_cast<XNormalSet*>(expanded));
        break;
    case Slot::Color:
        m_NewGeometry->SetColorSet(static_cast<XColorSet*>(expanded));
        break;
    case Slot::TexCoord:
        m_NewGeometry->SetTexCoordSet(static_cast<XTexCoordSet*>(expanded));
        break;
    case Slot::Weight:
        m_NewGeometry->SetWeightSet(static_cast<XWeightSet*>(expanded));
        break;
    }
    return S_OK;
}

ZefResult XDeindexAction::VisitShape(XAction* action, XContainer* container)
{
    auto* self = static_cast<XDeindexAction*>(action);
    auto* shape = static_cast<XShape*>(container);
    if (shape->m_Geometry == nullptr)
        return S_OK;
    // Cleared first so that a result from another shape cannot be attached to this one.
    self->m_NewGeometry = nullptr;
    const ZefResult result = action->Dispatch(shape->m_Geometry);
    if (ZefFailed(result)) {
        self->m_NewGeometry = nullptr;
        return result;
    }
    // Null after a success means that the geometry was plain already or had to stay indexed, and
    // the shape keeps it. The swap comes only after the dispatch has succeeded; on failure this
    // shape is unchanged, while shapes converted earlier keep their new sets.
    if (self->m_NewGeometry != nullptr) {
        shape->SetGeometry(self->m_NewGeometry.Get());
        self->m_NewGeometry = nullptr;
    }
    return S_OK;
}

ZefResult XDeindexAction::VisitPlainGeoSet(XAction*, XContainer*)
{
    // Leaves no new geometry behind, which VisitShape takes as nothing to replace.
    return S_OK;
}

ZefResult XDeindexAction::VisitIndexedGeoSet(XAction* action, XContainer* container)
{
    auto* self = static_cast<XDeindexAction*>(action);
    auto* source = static_cast<XIndexedGeoSet*>(container);
    // Cases that merely cannot be converted report a line and return S_OK, so that the walk goes
    // on with the rest of the graph; failures while building the new set return an error.
    const ZefGuid* plain = nullptr;
    for (const PlainForm& form : kPlainForms)
        if (source->GetClass() == form.Indexed)
            plain = form.Plain;
    if (plain == nullptr) {
        ZefReportErrorF("XDeindexAction: a %s has no plain form and stays indexed\r\n", ClassName(source));
        return S_OK;
    }
    // GetIndices hands out uint16_t values, so an index set of another class could not be read
    // through it.
    if (source->m_IndexSet == nullptr || !source->m_IndexSet->GetClass()->IsDerivedFrom(&XIndexSet::sClass)) {
        ZefReportErrorF("XDeindexAction: a %s without 16-bit indices stays indexed\r\n", ClassName(source));
        return S_OK;
    }

    // The smart pointer owns the new object until m_NewGeometry takes its own reference, so the
    // early returns below free it.
    ZefPtr<ZefObjectBase> created(ZefCreateInstance(*plain));
    if (created == nullptr || !created->GetClass()->IsDerivedFrom(&XGeoSet::sClass))
        return E_OUTOFMEMORY;
    auto* result = static_cast<XGeoSet*>(created.Get());
    // Primitive count and strip lengths carry over unchanged, because each index becomes exactly
    // one vertex in the same order: strips of 4 and 3 use 7 indices before and 7 vertices after.
    result->m_Flags = source->m_Flags;
    result->m_PrimitiveCount = source->m_PrimitiveCount;
    ZefResult status = S_OK;
    // The casts of result hold because kPlainForms pairs each indexed class with the plain class
    // created here. The remaining classes have no length array to copy.
    if (source->GetClass() == &XIndexedTriangleStripSet::sClass)
        status = CopyLengths(static_cast<XIndexedTriangleStripSet*>(source)->m_StripLength,
                             static_cast<XTriangleStripSet*>(result)->m_StripLength);
    else if (source->GetClass() == &XIndexedTriangleFanSet::sClass)
        status = CopyLengths(static_cast<XIndexedTriangleFanSet*>(source)->m_FanLength,
                             static_cast<XTriangleFanSet*>(result)->m_FanLength);
    else if (source->GetClass() == &XIndexedLineStripSet::sClass)
        status = CopyLengths(static_cast<XIndexedLineStripSet*>(source)->m_StripLength,
                             static_cast<XLineStripSet*>(result)->m_StripLength);
    if (ZefFailed(status))
        return status;

    // Must be set before the parts are dispatched, since Store writes straight into it. The old
    // index set is dropped at the same time, so that only this set's own indices can be used.
    self->m_NewGeometry = result;
    self->m_IndexSet = nullptr;
    // The index set has to come first: the other handlers fetch the indices from it, and before it
    // is recorded they would see a count of 0 and produce empty arrays.
    XContainer* const parts[] = {source->m_IndexSet,  source->m_CoordSet,    source->m_ColorSet,
                                 source->m_NormalSet, source->m_TexCoordSet, source->m_WeightSet};
    for (XContainer* part : parts) {
        status = action->Dispatch(part);
        if (ZefFailed(status))
            break;
    }
    // Both are cleared on success and failure alike, since a handler may have stopped early.
    self->m_IndexSet = nullptr;
    self->m_CurrentMulti = nullptr;
    if (ZefFailed(status)) {
        self->m_NewGeometry = nullptr;
        return status;
    }

    // A vertex set of a kind that cannot be expanded would be lost: the set stays as it was.
    bool whole = (source->m_CoordSet == nullptr || result->m_CoordSet != nullptr) &&
                 (source->m_ColorSet == nullptr || result->m_ColorSet != nullptr) &&
                 (source->m_NormalSet == nullptr || result->m_NormalSet != nullptr) &&
                 (source->m_TexCoordSet == nullptr || result->m_TexCoordSet != nullptr) &&
                 (source->m_WeightSet == nullptr || result->m_WeightSet != nullptr);
    // A multi-set can lose single members without any error, because a member whose kind has no
    // expansion is never appended. Comparing the counts finds this: 3 members in the source and 2
    // in the result mean that the set is not whole.
    if (whole && source->m_TexCoordSet != nullptr &&
        source->m_TexCoordSet->GetClass()->IsDerivedFrom(&XMultiTexCoordSet::sClass))
        whole = static_cast<XMultiTexCoordSet*>(source->m_TexCoordSet)->m_TexCoordSets.GetCount() ==
                static_cast<XMultiTexCoordSet*>(result->m_TexCoordSet)->m_TexCoordSets.GetCount();
    // Dropping the new geometry while returning S_OK makes VisitShape keep the indexed set.
    if (!whole) {
        ZefReportErrorF("XDeindexAction: a %s holds vertex data that cannot be expanded and stays indexed\r\n",
                        ClassName(source));
        self->m_NewGeometry = nullptr;
        return S_OK;
    }
    // The expanded set must still hold every vertex its primitives use.
    if (ZefFailed(result->CheckCounts())) {
        self->m_NewGeometry = nullptr;
        return E_INVALIDARG;
    }
    return S_OK;
}

ZefResult XDeindexAction::VisitIndexSet(XAction* action, XContainer* set)
{
    auto* self = static_cast<XDeindexAction*>(action);
    // Only records the set; its contents are read later, through GetIndices, by each vertex
    // handler.
    if (self->IsExpanding())
        self->m_IndexSet = static_cast<XIndexSet*>(set);
    return S_OK;
}

ZefResult XDeindexAction::ExpandCoord3s(XAction* action, XContainer* set)
{
    // One element of this array is a whole vertex, hence 1 per vertex here and in the similar
    // handlers below; only the weights use another number.
    return ExpandSet(action, set, &XCoord3sSet::m_Coord, 1, Slot::Coord);
}

ZefResult XDeindexAction::ExpandCoord3f(XAction* action, XContainer* set)
{
    return ExpandSet(action, set, &XCoord3fSet::m_Coord, 1, Slot::Coord);
}

ZefResult XDeindexAction::ExpandCoord4f(XAction* action, XContainer* set)
{
    auto* self = static_cast<XDeindexAction*>(action);
    // Tested here as well as in ExpandSet, which also returns success when it skips; the code
    // after it would then use a new geometry that may not exist.
    if (!self->IsExpanding())
        return S_OK;
    ZefResult result = ExpandSet(action, set, &XCoord4fSet::m_Coord, 1, Slot::Coord);
    // Skinned positions are computed per frame for the old vertex order: the copy starts without.
    if (ZefSucceeded(result) && self->m_NewGeometry->m_CoordSet != nullptr)
        static_cast<XCoord4fSet*>(self->m_NewGeometry->m_CoordSet)
            ->m_Skinned.Edit(0, kMFieldDiscard | kMFieldFreeEmpty);
    return result;
}

ZefResult XDeindexAction::ExpandTexCoord4s(XAction* action, XContainer* set)
{
    // Store decides whether the copy becomes a member of the open multi-set or the geometry's own
    // texture coordinates.
    return ExpandSet(action, set, &XTexCoord4sSet::m_TexCoord, 1, Slot::TexCoord);
}

ZefResult XDeindexAction::ExpandNormal3f(XAction* action, XContainer* set)
{
    return ExpandSet(action, set, &XNormal3fSet::m_Normal, 1, Slot::Normal);
}

ZefResult XDeindexAction::CopyConstColor(XAction* action, XContainer* set)
{
    auto* self = static_cast<XDeindexAction*>(action);
    if (!self->IsExpanding())
        return S_OK;
    // Nothing in this set is rearranged by index, so an unexpanded clone is enough. It is still a
    // separate object, which keeps the new geometry independent of the old.
    ZefPtr<XContainer> clone(XContainer::Clone(set));
    if (clone == nullptr)
        return E_OUTOFMEMORY;
    return self->Store(clone.Get(), Slot::Color);
}

ZefResult XDeindexAction::ExpandColor4f(XAction* action, XContainer* set)
{
    return ExpandSet(action, set, &XColor4fSet::m_Color, 1, Slot::Color);
}

ZefResult XDeindexAction::ExpandColor4ub(XAction* action, XContainer* set)
{
    return ExpandSet(action, set, &XColor4ubSet::m_Color, 1, Slot::Color);
}

ZefResult XDeindexAction::ExpandTexCoord2f(XAction* action, XContainer* set)
{
    return ExpandSet(action, set, &XTexCoord2fSet::m_TexCoord, 1, Slot::TexCoord);
}

ZefResult XDeindexAction::VisitMultiTexCoords(XAction* action, XContainer* container)
{
    auto* self = static_cast<XDeindexAction*>(action);
    // A multi-set inside a multi-set is not expanded (and cannot loop back on itself).
    if (!self->IsExpanding() || self->m_CurrentMulti != nullptr)
        return S_OK;
    auto* source = static_cast<XMultiTexCoordSet*>(container);
    ZefPtr<XMultiTexCoordSet> multi(static_cast<XMultiTexCoordSet*>(XMultiTexCoordSet::CreateObject()));
    if (multi == nullptr)
        return E_OUTOFMEMORY;
    // The empty multi-set is put into the geometry first and filled afterwards. Setting
    // m_CurrentMulti is what makes Store append the members to it instead of each one replacing it
    // in the slot.
    self->m_NewGeometry->SetTexCoordSet(multi.Get());
    self->m_CurrentMulti = multi;
    // The member array is held for the walk.
    MFieldBlock* block = source->m_TexCoordSets.GetBlock();
    block->AddRef();
    const uint32_t count = block->GetCount();
    XTexCoordSet* const* members = reinterpret_cast<XTexCoordSet* const*>(block->Elements());
    ZefResult result = S_OK;
    // Stops at the first failure but still reaches the release and the reset below, so neither the
    // block's reference nor the open multi-set is left over.
    for (uint32_t i = 0; i < count && ZefSucceeded(result); ++i)
        result = action->Dispatch(members[i]);
    block->Release();
    // From here on, texture coordinates go to the geometry's slot again, and another multi-set can
    // be opened.
    self->m_CurrentMulti = nullptr;
    return ZefFailed(result) ? result : S_OK;
}

ZefResult XDeindexAction::ExpandWeights(XAction* action, XContainer* set)
{
    // The weights of a vertex lie side by side, so the count per vertex comes from the set: with 2
    // weights, index 3 copies elements 6 and 7.
    return ExpandSet(action, set, &XWeightSet::m_Weight, static_cast<XWeightSet*>(set)->m_WeightCount, Slot::Weight);
}

ZefResult XDeindexAction::ExpandPaletteWeights(XAction* action, XContainer* container)
{
    auto* self = static_cast<XDeindexAction*>(action);
    if (!self->IsExpanding())
        return S_OK;
    auto* source = static_cast<XPaletteWeightSet*>(container);
    uint32_t n = 0;
    const uint16_t* indices = self->GetIndices(&n);
    ZefPtr<XContainer> clone(XContainer::Clone(source));
    if (clone == nullptr)
        return E_OUTOFMEMORY;
    auto* copy = static_cast<XPaletteWeightSet*>(clone.Get());
    const uint32_t per = source->m_WeightCount;
    // Weights and palette indices are parallel arrays. Both are expanded with the same indices and
    // the same number per vertex, so each weight keeps its palette entry. ExpandSet handles only
    // one array, which is why its steps are repeated here.
    ZefResult result = ExpandArray(source->m_Weight, copy->m_Weight, indices, n, per, ClassName(source));
    if (ZefSucceeded(result))
        result = ExpandArray(source->m_Indices, copy->m_Indices, indices, n, per, ClassName(source));
    if (ZefFailed(result))
        return result;
    // Reached only when both arrays are complete; after a failure in either one the clone is
    // released unused.
    return self->Store(copy, Slot::Weight);
}
