/*
 * Converts skinned geometry from a full row of bone weights per vertex to the few strongest
 * weights plus bone indices. In the plain mode VisitGeoSet dispatches the parts of a geometry set,
 * VisitWeightSet leaves its result in m_NewWeightSet, and VisitGeoSet then puts that in place of
 * the old set. In PS2 mode PackGeoSet builds a new geometry set instead, the coordinate, texture
 * and weight visitors each fill their own components of its vertices, and VisitSkinShape swaps it
 * into the shape. The visitors pass results through members of the action, so nested dispatch
 * order and the clearing of those members matter.
 */
#include "engine/resources/convert/XToPalettedSkinningAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/geometry/XPS2SkinnedTriSet.h"
#include "engine/scene/data/geometry/XPS2SkinnedTriStripSet.h"
#include "engine/scene/data/geometry/XTriangleSet.h"
#include "engine/scene/data/geometry/XTriangleStripSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XCoord3sSet.h"
#include "engine/scene/data/vertex/XCoord4fSet.h"
#include "engine/scene/data/vertex/XPaletteWeightSet.h"
#include "engine/scene/data/vertex/XTexCoord2fSet.h"
#include "engine/scene/data/vertex/XTexCoord2sSet.h"
#include "engine/scene/data/vertex/XTexCoord4sSet.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XSkinShape.h"

#include <algorithm>
#include <cmath>
#include <cstring>

ZEF_IMPLEMENT_CLASS(XToPalettedSkinningAction, XAction)

namespace {
// The callbacks get the action as an argument and cast it back to reach the shared state. The
// coordinate and texture-coordinate rows do work only while PackGeoSet has its target arrays set;
// at other times those visitors return S_OK and touch nothing.
const XActionMethodRow kToPalettedSkinningActionRows[] = {
    {&XCore::kClassGuid, &XAction::TraverseCurrentGroup, kActionModeExact, 0},
    {&XWeightSet::kClassGuid, &XToPalettedSkinningAction::VisitWeightSet, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XToPalettedSkinningAction::VisitGeoSet, kActionModeExact, 0},
    {&XSkinShape::kClassGuid, &XToPalettedSkinningAction::VisitSkinShape, kActionModeExact, 0},
    {&XCoord4fSet::kClassGuid, &XToPalettedSkinningAction::VisitCoord4f, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XToPalettedSkinningAction::VisitCoord3f, kActionModeExact, 0},
    {&XCoord3sSet::kClassGuid, &XToPalettedSkinningAction::VisitCoord3s, kActionModeExact, 0},
    {&XTexCoord2sSet::kClassGuid, &XToPalettedSkinningAction::VisitTexCoord2s, kActionModeExact, 0},
    {&XTexCoord2fSet::kClassGuid, &XToPalettedSkinningAction::VisitTexCoord2f, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// Marks a bone without a palette slot. Zero cannot serve for this, because it is the slot of the
// first used bone.
constexpr uint16_t kUnusedSlot = 0xFFFF;
// Fixed point of the packed weights and texture coordinates.
constexpr float kFixedOne = 4096.0f;
// A palette slot s travels as s * 4 + 29.
constexpr uint32_t kSlotScale = 4;
// Slot 0 becomes 29, slot 1 becomes 33 and slot 2 becomes 37. Both bone references of a vertex use
// this same encoding.
constexpr uint32_t kSlotBias = 29;

// Truncated toward zero, low 16 bits kept; values that are no number become 0.
int16_t Fixed(float v)
{
    // Infinities and NaN must be caught before the clamp: a NaN would pass through it, and
    // converting one to an integer is undefined.
    if (!std::isfinite(v))
        return 0;
    // Clamping to the int32 range keeps the integer conversion defined for huge values. It is done
    // in double because a float cannot hold 2147483647 exactly.
    const double clamped = std::clamp(double(v), -2147483648.0, 2147483647.0);
    // Going through unsigned types keeps the low 16 bits, so large values wrap and do not
    // saturate: 0.5 * 4096 gives 2048, while 9.5 * 4096 = 38912 gives -26624.
    return int16_t(uint16_t(uint32_t(int32_t(clamped))));
}

// Offers (weight, bone) to the kept pairs of a vertex, strongest first, of which there are
// count (the new count is returned): it goes before the first kept weight that is strictly
// smaller; with the list full the last one drops out, and a weight smaller than or equal to every
// kept one is appended only while there is room. A weight that is no number never displaces
// another.
uint32_t OfferWeight(float* kept, uint8_t* bones, uint32_t count, uint32_t capacity, float weight, uint8_t bone)
{
    // Most weights of a full list are no stronger than its last one.
    if (count == capacity && !(kept[count - 1] < weight))
        return count;
    // The negated comparison steps past equal weights, so of two equal ones the bone offered first
    // stays in front. It also steps past a kept NaN, which therefore holds its place.
    uint32_t at = 0;
    while (at < count && !(kept[at] < weight))
        ++at;
    // Capacity must be at least 1 here. With room left the shift opens a new entry at index count;
    // with a full list it starts at the last entry and overwrites it. For capacity 2, offering
    // 0.2, 0.5, 0.3 for bones 0, 1, 2 gives {0.2}, then {0.5, 0.2}, then {0.5, 0.3} with bones {1,
    // 2}.
    const uint32_t last = std::min(count, capacity - 1);
    for (uint32_t k = last; k > at; --k) {
        kept[k] = kept[k - 1];
        bones[k] = bones[k - 1];
    }
    kept[at] = weight;
    bones[at] = bone;
    return count < capacity ? count + 1 : count;
}
} // namespace

ZEF_ACTION_METHODS(XToPalettedSkinningAction, kToPalettedSkinningActionRows)

XToPalettedSkinningAction::~XToPalettedSkinningAction() = default;

ZefResult XToPalettedSkinningAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

// Zero is refused and the previous limit stays. SelectWeights relies on this, since OfferWeight
// needs room for at least one pair. A limit above the number of weights in a set is harmless,
// because SelectWeights takes the smaller of the two.
ZefResult XToPalettedSkinningAction::SetMaxWeights(uint32_t n)
{
    if (n == 0) {
        ZefReportErrorF("XToPalettedSkinningAction: at least one weight per vertex must be kept\r\n");
        return E_INVALIDARG;
    }
    m_MaxWeights = n;
    return S_OK;
}

// Chooses between replacing the weight set inside the existing geometry (off) and building new
// packed geometry for the skin shape (on). The visitors read the flag as they run, so set it
// before the traversal starts.
ZefResult XToPalettedSkinningAction::SetPS2Output(bool on)
{
    m_PS2Output = on;
    return S_OK;
}

// Builds the reduced weight set in m_NewWeightSet and flags the bones it refers to in m_boneUse.
// An input with no weights at all succeeds but leaves m_NewWeightSet null, so callers must test
// the pointer as well as the result.
ZefResult XToPalettedSkinningAction::SelectWeights(XWeightSet* source)
{
    m_NewWeightSet = nullptr;
    const uint32_t bones = source->m_WeightCount;
    const uint32_t floats = source->m_Weight.GetCount();
    if (bones == 0) {
        if (floats == 0)
            return S_OK;
        ZefReportErrorF("XToPalettedSkinningAction: a weight set of %u weights has 0 weights per vertex\r\n", floats);
        return E_INVALIDARG;
    }
    // The limit protects the two local arrays below, which have kMaxBones entries, and the bone
    // numbers, which are stored in one byte each.
    if (bones > kMaxBones) {
        ZefReportErrorF("XToPalettedSkinningAction: %u weights per vertex, at most %u bones can be numbered\r\n", bones,
                        kMaxBones);
        return E_INVALIDARG;
    }
    const uint32_t kept = std::min(m_MaxWeights, bones);
    // Weights are laid out vertex by vertex, one float per bone. The division rounds down, so
    // leftover floats that do not fill a whole vertex are ignored.
    const uint32_t vertices = floats / bones;

    ZefPtr<XPaletteWeightSet> result(static_cast<XPaletteWeightSet*>(XPaletteWeightSet::CreateObject()));
    if (result == nullptr)
        return E_OUTOFMEMORY;
    result->m_WeightCount = uint16_t(kept);
    const uint32_t total = kept * vertices; // no more than floats
    float* weights = nullptr;
    uint8_t* indices = nullptr;
    if (total != 0) {
        weights = result->m_Weight.Edit(total);
        indices = result->m_Indices.Edit(total);
        if (weights == nullptr || indices == nullptr)
            return E_OUTOFMEMORY;
    }
    // From here until PackWeights runs, m_boneUse holds plain flags: 0 for unused, 1 for used.
    // Flags from an earlier weight set must go, or its bones would enter this palette.
    std::fill(std::begin(m_boneUse), std::end(m_boneUse), uint16_t(0));

    const float* in = source->m_Weight.GetData();
    float keptWeights[kMaxBones];
    uint8_t keptBones[kMaxBones];
    for (uint32_t v = 0; v < vertices; ++v) {
        const float* vertex = in + size_t(v) * bones;
        uint32_t count = 0;
        // The position of a weight within its vertex is its bone number. Since kept is never
        // larger than bones, all kept entries are filled by the end of this loop.
        for (uint32_t j = 0; j < bones; ++j)
            count = OfferWeight(keptWeights, keptBones, count, kept, vertex[j], uint8_t(j));
        float sum = 0.0f;
        for (uint32_t k = 0; k < kept; ++k)
            sum += keptWeights[k];
        float* outWeights = weights + size_t(v) * kept;
        uint8_t* outIndices = indices + size_t(v) * kept;
        // Dropping weaker bones lowers the sum, so the rest is scaled back to about 1: {0.5, 0.3}
        // becomes roughly {0.625, 0.375}. If the sum is zero or not finite there is nothing to
        // scale by, and the first kept bone takes the full weight of 1.
        const bool usable = sum != 0.0f && std::isfinite(sum);
        const float scale = usable ? 1.0f / sum : 0.0f;
        for (uint32_t k = 0; k < kept; ++k) {
            outIndices[k] = keptBones[k];
            outWeights[k] = usable ? keptWeights[k] * scale : (k == 0 ? 1.0f : 0.0f);
            m_boneUse[keptBones[k]] = 1;
        }
    }
    // Published only once complete, so a failure on the way leaves m_NewWeightSet null.
    m_NewWeightSet = result.Get();
    return S_OK;
}

ZefResult XToPalettedSkinningAction::VisitWeightSet(XAction* action, XContainer* container)
{
    // Only the plain weight set is converted: a paletted one (or any other kind) stays.
    if (container->GetClass() != &XWeightSet::sClass)
        return S_OK;
    auto* self = static_cast<XToPalettedSkinningAction*>(action);
    ZefResult result = self->SelectWeights(static_cast<XWeightSet*>(container));
    if (ZefFailed(result) || !self->m_PS2Output || self->m_NewWeightSet == nullptr)
        return result;
    result = self->PackWeights();
    // The packed set carries the weights itself.
    self->m_NewWeightSet = nullptr;
    return result;
}

ZefResult XToPalettedSkinningAction::VisitGeoSet(XAction* action, XContainer* container)
{
    auto* self = static_cast<XToPalettedSkinningAction*>(action);
    auto* set = static_cast<XGeoSet*>(container);
    if (self->m_PS2Output)
        return self->PackGeoSet(set);
    // Cleared first so that a result from an earlier geometry set cannot be installed here when
    // this one has no weight set to convert.
    self->m_NewWeightSet = nullptr;
    XContainer* const parts[] = {set->m_CoordSet, set->m_ColorSet, set->m_NormalSet, set->m_TexCoordSet,
                                 set->m_WeightSet};
    for (XContainer* part : parts) {
        const ZefResult result = action->Dispatch(part);
        if (ZefFailed(result))
            return result;
    }
    // The swap waits until the loop is done, so the old weight set stays attached while it is
    // being visited and if a later step fails.
    if (self->m_NewWeightSet != nullptr)
        set->SetWeightSet(self->m_NewWeightSet.Get());
    return S_OK;
}

ZefResult XToPalettedSkinningAction::VisitSkinShape(XAction* action, XContainer* container)
{
    auto* self = static_cast<XToPalettedSkinningAction*>(action);
    auto* shape = static_cast<XSkinShape*>(container);
    if (!self->m_PS2Output)
        return action->Dispatch(shape->m_Geometry);
    // PackGeoSet also returns S_OK when it leaves a set unpacked. Clearing the pointer first lets
    // the test after the dispatch tell that case from a finished conversion, and the shape then
    // keeps its geometry.
    self->m_NewPS2Geometry = nullptr;
    const ZefResult result = action->Dispatch(shape->m_Geometry);
    if (ZefFailed(result))
        return result;
    if (self->m_NewPS2Geometry != nullptr)
        shape->SetGeometry(self->m_NewPS2Geometry.Get());
    return S_OK;
}

// Builds the packed copy in three stages: choose the packed class and vertex count, let the
// visitors fill the arrays through the m_pack members, then write the bone palette. The source set
// is not modified, and m_NewPS2Geometry is set only when all stages succeed.
ZefResult XToPalettedSkinningAction::PackGeoSet(XGeoSet* source)
{
    // Only a plain weight set is packed: a set converted before stays as it is.
    if (source->m_WeightSet == nullptr || source->m_WeightSet->GetClass() != &XWeightSet::sClass)
        return S_OK;
    ZefPtr<XGeoSet> packed;
    uint32_t vertices = 0;
    if (source->GetClass()->IsDerivedFrom(&XTriangleStripSet::sClass)) {
        auto* strips = static_cast<XTriangleStripSet*>(source);
        // The packed strip form holds one strip.
        if (strips->m_StripLength.GetCount() == 0 || strips->m_PrimitiveCount != 1) {
            ZefReportErrorF("XToPalettedSkinningAction: a skinned set of %u strips is left as it is\r\n",
                            strips->m_PrimitiveCount);
            // This is a skip and not a failure: S_OK lets the traversal go on, and the shape keeps
            // its unpacked geometry.
            return S_OK;
        }
        ZefPtr<XPS2SkinnedTriStripSet> set(
            static_cast<XPS2SkinnedTriStripSet*>(XPS2SkinnedTriStripSet::CreateObject()));
        if (set == nullptr)
            return E_OUTOFMEMORY;
        uint16_t* length = set->m_StripLength.Edit(1);
        if (length == nullptr)
            return E_OUTOFMEMORY;
        *length = strips->m_StripLength[0];
        vertices = *length;
        packed = set.Get();
    } else if (source->GetClass()->IsDerivedFrom(&XTriangleSet::sClass)) {
        // Computed in 64 bits so that a huge triangle count cannot wrap below the limit. 21845
        // triangles give 65535 corners and fit; 21846 give 65538 and are refused.
        const uint64_t corners = uint64_t(source->m_PrimitiveCount) * 3;
        // The packed form counts its vertices in 16 bits: a larger set cannot be packed whole.
        if (corners > 0xFFFF) {
            ZefReportErrorF("XToPalettedSkinningAction: %u skinned triangles are more than a packed set holds\r\n",
                            source->m_PrimitiveCount);
            return E_INVALIDARG;
        }
        packed = static_cast<XGeoSet*>(XPS2SkinnedTriSet::CreateObject());
        if (packed == nullptr)
            return E_OUTOFMEMORY;
        vertices = uint32_t(corners);
    } else {
        return S_OK; // no packed form for other primitives
    }

    // Normals and colours are passed on unconverted. Only positions and texture coordinates get
    // new arrays, because their spare components carry the bone slots and weights.
    packed->SetNormalSet(source->m_NormalSet);
    packed->SetColorSet(source->m_ColorSet);
    packed->m_PrimitiveCount = source->m_PrimitiveCount;
    ZefPtr<XTexCoord4sSet> texCoords(static_cast<XTexCoord4sSet*>(XTexCoord4sSet::CreateObject()));
    ZefPtr<XCoord4fSet> coords(static_cast<XCoord4fSet*>(XCoord4fSet::CreateObject()));
    if (texCoords == nullptr || coords == nullptr)
        return E_OUTOFMEMORY;
    if (vertices != 0) {
        ZefVec4s* t = texCoords->m_TexCoord.Edit(vertices);
        ZefVec4f* c = coords->m_Coord.Edit(vertices);
        if (t == nullptr || c == nullptr)
            return E_OUTOFMEMORY;
        // Each visitor writes only some components, so the rest needs a defined value. Without
        // texture coordinates, for example, x and y stay 0 while z and w still receive the
        // weights.
        std::fill(t, t + vertices, ZefVec4s{0, 0, 0, 0});
        std::fill(c, c + vertices, ZefVec4f{0, 0, 0, 0});
    }
    packed->SetTexCoordSet(texCoords.Get());
    packed->SetCoordSet(coords.Get());

    // Non-null m_packCoords and m_packTexCoords tell the visitors that packing is under way, and
    // m_packCount is the number of vertices each must supply. The palette size and m_packedWeights
    // are reset so that nothing from an earlier set counts for this one.
    m_packTexCoords = texCoords;
    m_packCoords = coords;
    m_packCount = vertices;
    m_paletteSize = 0;
    m_packedWeights = false;
    ZefResult result = S_OK;
    for (XContainer* part :
         {static_cast<XContainer*>(source->m_CoordSet), static_cast<XContainer*>(source->m_TexCoordSet),
          static_cast<XContainer*>(source->m_WeightSet)}) {
        result = Dispatch(part);
        if (ZefFailed(result))
            break;
    }
    // Cleared before the result is examined, so that after a failure too the visitors do not go on
    // writing into this set.
    m_packTexCoords = nullptr;
    m_packCoords = nullptr;
    m_packCount = 0;
    if (ZefFailed(result))
        return result;
    // A dispatch can succeed without packing anything, as with an empty weight set. Vertices
    // without bone slots would be useless, so this counts as an error unless there are no
    // vertices.
    if (!m_packedWeights && vertices != 0) {
        ZefReportErrorF("XToPalettedSkinningAction: a skinned set whose weights cannot be packed is left as it is\r\n");
        return E_INVALIDARG;
    }

    MFieldArray<uint16_t>& palette = packed->GetClass() == &XPS2SkinnedTriSet::sClass
                                         ? static_cast<XPS2SkinnedTriSet*>(packed.Get())->m_BoneIndices
                                         : static_cast<XPS2SkinnedTriStripSet*>(packed.Get())->m_BoneIndices;
    if (m_paletteSize != 0) {
        uint16_t* bones = palette.Edit(m_paletteSize);
        if (bones == nullptr)
            return E_OUTOFMEMORY;
        // Inverts the bone-to-slot table into the slot-to-bone palette. If only bones 3 and 7 are
        // used, they have slots 0 and 1 and the palette becomes {3, 7}.
        for (uint32_t bone = 0; bone < kMaxBones; ++bone)
            if (m_boneUse[bone] != kUnusedSlot)
                bones[m_boneUse[bone]] = uint16_t(bone);
    }
    m_NewPS2Geometry = packed;
    return S_OK;
}

// Writes the bone slots into the w of each packed position and the weights into z and w of each
// packed texture coordinate. SelectWeights must have run just before, as this uses its flags in
// m_boneUse and its result in m_NewWeightSet.
ZefResult XToPalettedSkinningAction::PackWeights()
{
    if (m_packCoords == nullptr)
        return S_OK; // a weight set met outside a packed geometry set
    m_paletteSize = 0;
    // Turns the flags into slot numbers in place, in rising bone order. After this a 0 in
    // m_boneUse means slot 0 and no longer an unused bone, so the loop must run exactly once per
    // SelectWeights.
    for (uint16_t& use : m_boneUse)
        use = use != 0 ? uint16_t(m_paletteSize++) : kUnusedSlot;

    const XPaletteWeightSet& weights = *m_NewWeightSet;
    const uint32_t kept = weights.m_WeightCount;
    const uint32_t available = kept != 0 ? weights.m_Weight.GetCount() / kept : 0;
    // The loop below indexes the weights by packed vertex, so too few would mean reading past
    // their end. Surplus vertices are allowed and ignored.
    if (available < m_packCount) {
        ZefReportErrorF("XToPalettedSkinningAction: %u skinned vertices have %u weights\r\n", m_packCount, available);
        return E_INVALIDARG;
    }
    ZefVec4f* coords = m_packCoords->m_Coord.Edit(m_packCount);
    ZefVec4s* texCoords = m_packTexCoords->m_TexCoord.Edit(m_packCount);
    if (m_packCount != 0 && (coords == nullptr || texCoords == nullptr))
        return E_OUTOFMEMORY;
    for (uint32_t v = 0; v < m_packCount; ++v) {
        // The first two kept weights of the vertex; with only one kept, it stands for both bones.
        const size_t first = size_t(v) * kept;
        const size_t second = kept > 1 ? first + 1 : first;
        const uint32_t slot0 = m_boneUse[weights.m_Indices[uint32_t(first)]];
        const uint32_t slot1 = m_boneUse[weights.m_Indices[uint32_t(second)]];
        // One float carries both slots: the second as a float value, the first as an integer in
        // the low 16 bits. With slot0 = 0 and slot1 = 1, 33.0 has the bits 0x42040000, and putting
        // 29 in the low half gives 0x4204001D. memcpy reads and writes the bits without breaking
        // aliasing rules.
        float w = float(slot1 * kSlotScale + kSlotBias);
        uint32_t bits = 0;
        std::memcpy(&bits, &w, sizeof(bits));
        bits = (bits & 0xFFFF0000u) | uint16_t(slot0 * kSlotScale + kSlotBias);
        std::memcpy(&w, &bits, sizeof(w));
        coords[v].w = w;
        // The strongest weight goes to w and the second to z, in the same fixed point as the
        // texture coordinates: 0.75 is stored as 3072. With a single kept weight z is 0, so the
        // repeated bone adds nothing.
        texCoords[v].w = Fixed(weights.m_Weight[uint32_t(first)] * kFixedOne);
        texCoords[v].z = kept > 1 ? Fixed(weights.m_Weight[uint32_t(second)] * kFixedOne) : int16_t(0);
    }
    m_packedWeights = true;
    return S_OK;
}

namespace {
// The source must hold a vertex for every packed one.
bool CoversPacked(uint32_t have, uint32_t need, const char* kind)
{
    // A larger source is accepted, and PackVertices then copies only its first vertices.
    if (have >= need)
        return true;
    ZefReportErrorF("XToPalettedSkinningAction: a %s of %u vertices for %u skinned vertices\r\n", kind, have, need);
    return false;
}

// Copies the first count vertices of a source set into the packed set; the packed
// components the copy leaves alone keep the bone slots and weights written before.
template <class From, class To, class CopyVertex>
ZefResult PackVertices(const From& from, To& to, uint32_t count, const char* kind, CopyVertex copy)
{
    if (!CoversPacked(from.GetCount(), count, kind))
        return E_INVALIDARG;
    auto* packed = to.Edit(count);
    for (uint32_t v = 0; v < count; ++v)
        copy(packed[v], from[v]);
    return S_OK;
}

// Generic in the source type, so that it serves both three- and four-component positions. It
// leaves w alone, because that component belongs to PackWeights; the w of a four-component source
// is dropped.
const auto kCopyPosition = [](ZefVec4f& to, const auto& from) {
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
};
} // namespace

ZefResult XToPalettedSkinningAction::VisitCoord4f(XAction* action, XContainer* container)
{
    auto* self = static_cast<XToPalettedSkinningAction*>(action);
    if (self->m_packCoords == nullptr)
        return S_OK;
    return PackVertices(static_cast<XCoord4fSet*>(container)->m_Coord, self->m_packCoords->m_Coord, self->m_packCount,
                        "coordinate set", kCopyPosition);
}

ZefResult XToPalettedSkinningAction::VisitCoord3f(XAction* action, XContainer* container)
{
    auto* self = static_cast<XToPalettedSkinningAction*>(action);
    if (self->m_packCoords == nullptr)
        return S_OK;
    return PackVertices(static_cast<XCoord3fSet*>(container)->m_Coord, self->m_packCoords->m_Coord, self->m_packCount,
                        "coordinate set", kCopyPosition);
}

// Refused only while packing, where the error makes PackGeoSet give up on the set. In the plain
// mode 16-bit coordinates need no conversion and pass untouched.
ZefResult XToPalettedSkinningAction::VisitCoord3s(XAction* action, XContainer*)
{
    if (static_cast<XToPalettedSkinningAction*>(action)->m_packCoords == nullptr)
        return S_OK;
    ZefReportErrorF("XToPalettedSkinningAction: 16-bit coordinates cannot be packed\r\n");
    return E_NOTIMPL;
}

ZefResult XToPalettedSkinningAction::VisitTexCoord2s(XAction* action, XContainer* container)
{
    auto* self = static_cast<XToPalettedSkinningAction*>(action);
    if (self->m_packTexCoords == nullptr)
        return S_OK;
    // The 16-bit values are copied as they are, without the 4096 scaling used for float
    // coordinates. Only x and y are written, as z and w hold the weights.
    return PackVertices(static_cast<XTexCoord2sSet*>(container)->m_TexCoord, self->m_packTexCoords->m_TexCoord,
                        self->m_packCount, "texture-coordinate set", [](ZefVec4s& to, const auto& from) {
                            to.x = from.x;
                            to.y = from.y;
                        });
}

ZefResult XToPalettedSkinningAction::VisitTexCoord2f(XAction* action, XContainer* container)
{
    auto* self = static_cast<XToPalettedSkinningAction*>(action);
    if (self->m_packTexCoords == nullptr)
        return S_OK;
    return PackVertices(static_cast<XTexCoord2fSet*>(container)->m_TexCoord, self->m_packTexCoords->m_TexCoord,
                        self->m_packCount, "texture-coordinate set", [](ZefVec4s& to, const auto& from) {
                            // Scales to the 4096 fixed point, so 0.25 becomes 1024. Coordinates of
                            // 8 and above exceed the signed 16-bit range and wrap as described at
                            // Fixed.
                            to.x = Fixed(from.x * kFixedOne);
                            to.y = Fixed(from.y * kFixedOne);
                        });
}
