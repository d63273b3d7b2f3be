/*
 * Replaces a geo-set's single index list, shared by all attributes, with one list per attribute,
 * so that equal values can be stored once even where the other attributes differ. ConvertGeoSet
 * opens the work with BeginGeoSet and dispatches the coordinates, normals, colors and texture
 * coordinates. Each handler compacts its values in place and stores its new list in the
 * multi-index set under construction. EndGeoSet then puts that set in the place of the old list.
 * The open geo-set and its multi-index set are members of the action, which is how the static
 * handlers find them.
 */
#include "engine/scene/actions/XMultiIndexSetAction.h"

#include "engine/scene/data/geometry/XIndexedGeoSet.h"
#include "engine/scene/data/vertex/XColor4ubSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XIndexSet.h"
#include "engine/scene/data/vertex/XIndexSet8.h"
#include "engine/scene/data/vertex/XMultiIndexSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/graph/XCore.h"

#include <array>
#include <cstring>
#include <map>
#include <vector>

ZEF_IMPLEMENT_CLASS(XMultiIndexSetAction, XAction)

namespace {
// Each row leads from an attribute's class to its handler. A new kind of attribute needs a row
// here, a handler with the matching setter, and a place in ConvertGeoSet's list.
const XActionMethodRow kMultiIndexRows[] = {
    {&XIndexedGeoSet::kClassGuid, &XMultiIndexSetAction::ConvertGeoSet, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XMultiIndexSetAction::ConvertPositions, kActionModeExact, 0},
    {&XNormal3fSet::kClassGuid, &XMultiIndexSetAction::ConvertNormals, kActionModeExact, 0},
    {&XColor4ubSet::kClassGuid, &XMultiIndexSetAction::ConvertColors, kActionModeExact, 0},
    {&XTexCoord2fSet::kClassGuid, &XMultiIndexSetAction::ConvertTexCoords, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// A value's identity for finding equal values: floats compare with == (so -0 equals 0), bytes
// as they are. A float that equals nothing, not even itself (NaN), gets a key of its own.
using ValueKey = std::array<uint32_t, 4>;

// False means that a component is NaN; the key is then only partly filled and must not be used.
bool KeyOf(const float* components, int count, ValueKey* key)
{
    // Clears the slots beyond count too, since the map compares all four: a texture coordinate
    // fills two and leaves two at zero.
    key->fill(0);
    for (int i = 0; i < count; ++i) {
        float f = components[i];
        if (f != f)
            return false;
        // Looks idle but isn't: -0 passes the test and becomes +0, so both give the same bits in
        // the key.
        if (f == 0.0f)
            f = 0.0f;
        std::memcpy(&(*key)[i], &f, sizeof(f));
    }
    return true;
}
bool KeyOf(const XVector3& v, ValueKey* key)
{
    const float f[3] = {v.x, v.y, v.z};
    return KeyOf(f, 3, key);
}
bool KeyOf(const ZefVec2f& v, ValueKey* key)
{
    const float f[2] = {v.x, v.y};
    return KeyOf(f, 2, key);
}
bool KeyOf(const ZefColor4ub& c, ValueKey* key)
{
    // Packs the four bytes into one slot, r lowest: r=1, g=2, b=3, a=4 gives 0x04030201. Distinct
    // colors therefore never share a key.
    key->fill(0);
    (*key)[0] = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16 | uint32_t(c.a) << 24;
    return true;
}

// Compacts one attribute's values and gives the geo-set's index list rewritten for them.
// Values no index uses are dropped; the others keep the order of their first position.
template <class T>
ZefResult Compact(MFieldArray<T>& values, const XIndexSet& source, std::vector<uint16_t>* indices, uint32_t* used)
{
    // For example, values A, B, A, C with indices 2, 3, 0: first becomes 0, 1, 0, 3, positions 0
    // and 3 are reached, the values shrink to A, C, and the indices become 0, 1, 0. B goes because
    // no index uses it.
    const uint32_t count = values.GetCount();
    const T* data = values.GetData();
    // The first position holding each value.
    std::vector<uint32_t> first(count);
    std::map<ValueKey, uint32_t> seen;
    for (uint32_t k = 0; k < count; ++k) {
        ValueKey key;
        if (!KeyOf(data[k], &key)) {
            // A NaN value stands for itself and is never entered in the map, so it merges with
            // nothing.
            first[k] = k;
            continue;
        }
        // emplace leaves an existing entry alone and returns it, so a repeated value gets the
        // position of its first occurrence.
        first[k] = seen.emplace(key, k).first->second;
    }
    // Which first positions an index reaches.
    const uint32_t indexCount = source.m_Index.GetCount();
    const uint16_t* original = source.m_Index.GetData();
    // Marks are set on the first position, not on the one the index names; a value used only
    // through a later duplicate is kept that way.
    std::vector<bool> reached(count, false);
    for (uint32_t i = 0; i < indexCount; ++i)
        if (original[i] < count)
            reached[first[original[i]]] = true;
    std::vector<uint32_t> newIndex(count, 0);
    std::vector<T> compacted;
    for (uint32_t j = 0; j < count; ++j)
        if (first[j] == j && reached[j]) {
            newIndex[j] = uint32_t(compacted.size());
            compacted.push_back(data[j]);
        }
    // Indices past the values have nothing to point at; they are left as they are.
    indices->assign(original, original + indexCount);
    // A new index is never larger than the old one, because values only move towards the front, so
    // the cast to 16 bits loses nothing.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (original[i] < count)
            (*indices)[i] = uint16_t(newIndex[first[original[i]]]);
    // The surviving values were copied out above, so nothing is read through data after this call,
    // which may discard the old contents.
    T* out = values.Edit(uint32_t(compacted.size()), kMFieldDiscard);
    // Null is accepted when no value survived, as with an empty index list; there is nothing to
    // copy then.
    if (out == nullptr && !compacted.empty())
        return E_OUTOFMEMORY;
    for (size_t i = 0; i < compacted.size(); ++i)
        out[i] = compacted[i];
    *used = uint32_t(compacted.size());
    return S_OK;
}

// The rewritten list as the attribute's index array: 16-bit beyond 255 values, else 8-bit.
ZefPtr<XIndexArray> IndexArrayOf(const std::vector<uint16_t>& indices, uint32_t used)
{
    const uint32_t count = uint32_t(indices.size());
    // 255 values use new indices 0 to 254 and stay in bytes. 256 values would end at 255 but
    // already take the 16-bit list.
    if (used > 255) {
        ZefPtr<XIndexSet> wide(static_cast<XIndexSet*>(XIndexSet::sClass.CreateInstance()));
        if (wide.Get() == nullptr)
            return ZefPtr<XIndexArray>();
        uint16_t* out = wide->m_Index.Edit(count);
        for (uint32_t i = 0; out != nullptr && i < count; ++i)
            out[i] = indices[i];
        return ZefPtr<XIndexArray>(wide.Get());
    }
    ZefPtr<XIndexSet8> narrow(static_cast<XIndexSet8*>(XIndexSet8::sClass.CreateInstance()));
    if (narrow.Get() == nullptr)
        return ZefPtr<XIndexArray>();
    uint8_t* out = narrow->m_Index.Edit(count);
    for (uint32_t i = 0; out != nullptr && i < count; ++i)
        out[i] = uint8_t(indices[i]);
    return ZefPtr<XIndexArray>(narrow.Get());
}

// The path shared by the four attribute handlers: compacts the values against the geo-set's list,
// wraps the rewritten list in an index array and hands it to the multi-index set through the given
// setter.
template <class TSet, class T>
ZefResult ConvertAttribute(XAction* action, MFieldArray<T>& values, void (XMultiIndexSet::*store)(XIndexArray*))
{
    auto* convert = static_cast<XMultiIndexSetAction*>(action);
    XMultiIndexSet* multi = convert->GetMultiIndexSet();
    XIndexedGeoSet* set = convert->GetGeoSet();
    // An attribute can be dispatched while no geo-set is open, for EndGeoSet clears both members;
    // its values are then left alone, because there is no list to rewrite with them. The class
    // test guards the cast to XIndexSet below.
    if (multi == nullptr || set == nullptr || set->m_IndexSet == nullptr ||
        !set->m_IndexSet->GetClass()->IsDerivedFrom(&XIndexSet::sClass))
        return S_OK;
    std::vector<uint16_t> indices;
    uint32_t used = 0;
    ZefResult result = Compact(values, *static_cast<XIndexSet*>(set->m_IndexSet), &indices, &used);
    if (ZefFailed(result))
        return result;
    ZefPtr<XIndexArray> array = IndexArrayOf(indices, used);
    if (array.Get() == nullptr)
        return E_OUTOFMEMORY;
    (multi->*store)(array.Get());
    return S_OK;
}
} // namespace
ZEF_ACTION_METHODS(XMultiIndexSetAction, kMultiIndexRows)

XMultiIndexSetAction::~XMultiIndexSetAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XMultiIndexSetAction::SetTarget(ZefObjectBase* target)
{
    // Counted up before the old target is let go, so passing the same object twice is harmless.
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = m_target;
    m_target = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XMultiIndexSetAction::SetIndexMode(uint32_t mode)
{
    m_indexMode = mode;
    return S_OK;
}

// Makes a new multi-index set for each geo-set, so no list from the previous one carries over.
// Must come before the attributes are dispatched, since ConvertAttribute does nothing without it.
ZefResult XMultiIndexSetAction::BeginGeoSet(XIndexedGeoSet* set)
{
    m_geoSet = set;
    m_multiIndexSet = static_cast<XMultiIndexSet*>(XMultiIndexSet::sClass.CreateInstance());
    return m_multiIndexSet.Get() != nullptr ? S_OK : E_OUTOFMEMORY;
}

// Attaches the finished set, then clears both members so that a later attribute isn't taken for
// part of this geo-set.
ZefResult XMultiIndexSetAction::EndGeoSet()
{
    if (m_geoSet != nullptr && m_multiIndexSet.Get() != nullptr)
        m_geoSet->SetIndexSet(m_multiIndexSet.Get());
    m_geoSet = nullptr;
    m_multiIndexSet.Reset();
    return S_OK;
}

ZefResult XMultiIndexSetAction::ConvertGeoSet(XAction* action, XContainer* container)
{
    auto* convert = static_cast<XMultiIndexSetAction*>(action);
    auto* set = static_cast<XIndexedGeoSet*>(container);
    // No handler here makes a list for weights, so a geo-set that has them keeps its single list.
    // One without a list of the XIndexSet class is skipped as well, and both count as success.
    if (set->m_WeightSet != nullptr || set->m_IndexSet == nullptr ||
        !set->m_IndexSet->GetClass()->IsDerivedFrom(&XIndexSet::sClass))
        return S_OK;
    ZefResult result = convert->BeginGeoSet(set);
    if (ZefFailed(result))
        return result;
    // Every attribute reads the geo-set's own index list: it is replaced only at the end.
    for (XContainer* attribute :
         {static_cast<XContainer*>(set->m_CoordSet), static_cast<XContainer*>(set->m_NormalSet),
          static_cast<XContainer*>(set->m_ColorSet), static_cast<XContainer*>(set->m_TexCoordSet)}) {
        // The order of the attributes doesn't matter: each handler changes only its own values and
        // fills its own slot of the multi-index set.
        result = action->Dispatch(attribute);
        if (ZefFailed(result)) {
            convert->m_geoSet = nullptr;
            convert->m_multiIndexSet.Reset();
            return result;
        }
    }
    return convert->EndGeoSet();
}

// This handler and the three after it differ only in the field they pass and the setter they name.
// The two must belong together, or one attribute's indices would be used to look up another's
// values.
ZefResult XMultiIndexSetAction::ConvertPositions(XAction* action, XContainer* set)
{
    return ConvertAttribute<XCoord3fSet>(action, static_cast<XCoord3fSet*>(set)->m_Coord,
                                         &XMultiIndexSet::SetPositionIndices);
}

ZefResult XMultiIndexSetAction::ConvertNormals(XAction* action, XContainer* set)
{
    return ConvertAttribute<XNormal3fSet>(action, static_cast<XNormal3fSet*>(set)->m_Normal,
                                          &XMultiIndexSet::SetNormalIndices);
}

ZefResult XMultiIndexSetAction::ConvertColors(XAction* action, XContainer* set)
{
    return ConvertAttribute<XColor4ubSet>(action, static_cast<XColor4ubSet*>(set)->m_Color,
                                          &XMultiIndexSet::SetColorIndices);
}

ZefResult XMultiIndexSetAction::ConvertTexCoords(XAction* action, XContainer* set)
{
    return ConvertAttribute<XTexCoord2fSet>(action, static_cast<XTexCoord2fSet*>(set)->m_TexCoord,
                                            &XMultiIndexSet::SetTexCoordIndices);
}
