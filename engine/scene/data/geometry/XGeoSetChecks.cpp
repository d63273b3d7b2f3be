/*
 * Compares the number of vertices or indices that primitives use with what the arrays of a
 * geometry set hold. For a plain set, the used count goes straight to CheckAllVertexSets, which
 * runs CheckVertexSet on each vertex set. For an indexed set, ScanIndices first finds the largest
 * index in use, and that index plus one becomes the number of entries needed. The first failure
 * ends the check with one log line and E_FAIL. Nothing here changes the set; the caller acts on
 * the result.
 */
#include "engine/scene/data/geometry/XGeoSetChecks.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XConstColorSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XIndexSet8.h"
#include "engine/scene/data/vertex/XMultiIndexSet.h"
#include "engine/scene/data/vertex/XMultiTexCoordSet.h"
#include "engine/scene/data/vertex/XNgcSkinCoordSet.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"

namespace {
// Number of entries of the first stored array field: one per vertex in every vertex set
// that has a per-vertex array.
bool PerVertexCount(const XContainer* set, uint64_t* count)
{
    const XContainerClass* cls = set->GetContainerClass();
    for (uint32_t i = 0; i < cls->GetAllFieldCount(); ++i) {
        const XField* field = cls->GetField(i);
        if (!field->IsArray() || field->IsTransient())
            continue;
        // GetConstPointer also reports the number of entries through n; the returned data pointer
        // is not needed.
        uint32_t n = 0;
        field->GetConstPointer(set, &n);
        *count = n;
        // The first match decides and later arrays are not looked at, so the order of a class's
        // fields matters here.
        return true;
    }
    return false;
}

// A vertex set that holds data must hold it for every vertex used. nested is true for a set
// named by a multi texture-coordinate set.
ZefResult CheckVertexSet(const XGeoSet* owner, const XContainer* set, uint64_t needed, const char* what,
                         bool nested = false)
{
    if (set == nullptr || needed == 0)
        return S_OK;
    const ZefClass* cls = const_cast<XContainer*>(set)->GetClass();
    // These classes pass without a count. The test must come before the generic one below, which
    // would measure any stored array they have against needed.
    if (cls->IsDerivedFrom(&XConstColorSet::sClass) || cls->IsDerivedFrom(&XNgcSkinCoordSet::sClass))
        return S_OK;
    if (cls->IsDerivedFrom(&XMultiTexCoordSet::sClass)) {
        // Each entry is one texture unit's own set; a multi set among them (a file may even
        // name the set itself) is refused rather than followed without end.
        if (nested)
            return ZefReportBadSet(owner, "a multi texture-coordinate set holds another");
        const auto* multi = static_cast<const XMultiTexCoordSet*>(set);
        for (uint32_t i = 0; i < multi->m_TexCoordSets.GetCount(); ++i) {
            // Passing true for nested limits the recursion to one level. A null entry passes, like
            // any missing set.
            ZefResult r = CheckVertexSet(owner, multi->m_TexCoordSets[i], needed, what, true);
            if (ZefFailed(r))
                return r;
        }
        return S_OK;
    }
    if (cls->IsDerivedFrom(&XWeightSet::sClass)) {
        const auto* weights = static_cast<const XWeightSet*>(set);
        const uint64_t count = weights->m_Weight.GetCount();
        if (count == 0)
            return S_OK;
        // Weights are stored as m_WeightCount entries per vertex: 100 vertices with 4 weights each
        // need 400 entries, and 399 are refused.
        if (count < needed * weights->m_WeightCount)
            return ZefReportBadSet(owner, "the weight set is shorter than the vertices used");
        // Indices must cover every stored weight, not just the used ones: with 500 weights, 400 of
        // them used, 450 indices are still refused.
        if (cls->IsDerivedFrom(&XPaletteWeightSet::sClass) &&
            static_cast<const XPaletteWeightSet*>(set)->m_Indices.GetCount() < count)
            return ZefReportBadSet(owner, "the palette weight set has fewer indices than weights");
        return S_OK;
    }
    uint64_t count = 0;
    // A set with no stored array, or with an empty one, counts as holding no data and passes.
    if (!PerVertexCount(set, &count) || count == 0)
        return S_OK;
    if (count < needed) {
        ZefReportErrorF("%s: the %s set has %llu entries, the primitives use %llu; the set is refused\n",
                        const_cast<XGeoSet*>(owner)->GetClass()->GetName(), what, (unsigned long long)count,
                        (unsigned long long)needed);
        return E_FAIL;
    }
    return S_OK;
}

ZefResult CheckAllVertexSets(const XGeoSet* set, uint64_t needed)
{
    // The sets and names arrays match by position, and the loop bound of 5 must follow both.
    const XContainer* sets[] = {set->m_CoordSet, set->m_NormalSet, set->m_ColorSet, set->m_TexCoordSet,
                                set->m_WeightSet};
    const char* const names[] = {"coordinate", "normal", "colour", "texture-coordinate", "weight"};
    for (uint32_t i = 0; i < 5; ++i) {
        ZefResult r = CheckVertexSet(set, sets[i], needed, names[i]);
        if (ZefFailed(r))
            return r;
    }
    return S_OK;
}

// The first used indices of a plain index array: enough of them, and the largest one.
bool ScanIndices(const XIndexArray* indices, uint64_t used, uint64_t* maximum)
{
    *maximum = 0;
    const ZefClass* cls = const_cast<XIndexArray*>(indices)->GetClass();
    if (cls->IsDerivedFrom(&XIndexSet::sClass)) {
        const auto* set = static_cast<const XIndexSet*>(indices);
        // The length is tested before the loop, which reads the first used entries; after it, i
        // stays below the array's count.
        if (set->m_Index.GetCount() < used)
            return false;
        // Only used entries count: for indices 3, 7, 20 with used 2 the maximum is 7, and the 20
        // is ignored.
        for (uint64_t i = 0; i < used; ++i)
            if (set->m_Index[uint32_t(i)] > *maximum)
                *maximum = set->m_Index[uint32_t(i)];
        return true;
    }
    if (cls->IsDerivedFrom(&XIndexSet8::sClass)) {
        const auto* set = static_cast<const XIndexSet8*>(indices);
        if (set->m_Index.GetCount() < used)
            return false;
        for (uint64_t i = 0; i < used; ++i)
            if (set->m_Index[uint32_t(i)] > *maximum)
                *maximum = set->m_Index[uint32_t(i)];
        return true;
    }
    // The maximum stays 0 in this case, so the callers go on to require just one entry.
    return true; // other index arrays hold no indices of their own
}
} // namespace

ZefResult ZefReportBadSet(const XContainer* set, const char* why)
{
    ZefReportErrorF("%s: %s; the set is refused\n", const_cast<XContainer*>(set)->GetClass()->GetName(), why);
    return E_FAIL;
}

bool ZefSumLengths(const uint16_t* lengths, uint32_t count, uint32_t primitives, uint64_t* total)
{
    *total = 0;
    // Too few lengths fail before any is read, and the total is then 0.
    if (count < primitives)
        return false;
    // Lengths 4, 3, 5 with two primitives give 7. The sum is 64 bits wide, so even 2^32 - 1
    // lengths of 65535 cannot overflow it.
    for (uint32_t i = 0; i < primitives; ++i)
        *total += lengths[i];
    return true;
}

// Without indices, vertices are taken in order from the start, so the used count is itself the
// number of entries needed.
ZefResult ZefCheckVertexSets(const XGeoSet* set, uint64_t used)
{
    return CheckAllVertexSets(set, used);
}

ZefResult ZefCheckIndexedSets(const XGeoSet* set, const XIndexArray* indices, uint64_t used)
{
    if (indices == nullptr || used == 0)
        return S_OK;
    const ZefClass* cls = const_cast<XIndexArray*>(indices)->GetClass();
    // This case must be caught before ScanIndices, which would accept a multi set as holding no
    // indices and report a maximum of 0.
    if (cls->IsDerivedFrom(&XMultiIndexSet::sClass)) {
        // One index array per vertex attribute, each checked against its own set.
        const auto* multi = static_cast<const XMultiIndexSet*>(indices);
        // The three arrays below match by position: each index array is paired with the vertex set
        // it selects from and that set's name.
        const XIndexArray* parts[] = {multi->m_PositionIndices, multi->m_NormalIndices, multi->m_ColorIndices,
                                      multi->m_TexCoordIndices};
        const XContainer* sets[] = {set->m_CoordSet, set->m_NormalSet, set->m_ColorSet, set->m_TexCoordSet};
        const char* const names[] = {"coordinate", "normal", "colour", "texture-coordinate"};
        for (uint32_t i = 0; i < 4; ++i) {
            // An attribute without an index array is skipped, and its vertex set is not checked.
            if (parts[i] == nullptr)
                continue;
            uint64_t maximum = 0;
            if (!ScanIndices(parts[i], used, &maximum))
                return ZefReportBadSet(set, "an index array is shorter than the primitives use");
            // Indices start at 0, so a largest index of 9 needs 10 entries. The sum is 64-bit: in
            // 32 bits, index 4294967295 would wrap to 0, and a need of 0 passes.
            ZefResult r = CheckVertexSet(set, sets[i], maximum + 1, names[i]);
            if (ZefFailed(r))
                return r;
        }
        return S_OK;
    }
    uint64_t maximum = 0;
    if (!ScanIndices(indices, used, &maximum))
        return ZefReportBadSet(set, "the index array is shorter than the primitives use");
    // One index array serves all the vertex sets, so each set that holds data must reach the
    // largest index.
    return CheckAllVertexSets(set, maximum + 1);
}
