/*
 * Turns weighted animation clips into values of scene graph fields. Attaching resolves map entry i
 * to a target and a field in m_bindings[i], and a clip's channels use the same index to reach the
 * values, weights and contributing flags, so these arrays run parallel. Update blends the weighted
 * clips into them, and WriteBindings then writes just the flagged bindings. A change of library,
 * of bindings or of a weight's zero state merely sets m_stale; the flags are rebuilt by the next
 * Update or ApplyClip. The library must be set before attaching, and bindings must exist before
 * Update or ApplyClip.
 */
#include "engine/scene/animation/XAnimInstance.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/described/XField.h"
#include "engine/scene/animation/XAnimClipLibrary.h"
#include "engine/scene/animation/XAttributeMap.h"
#include "engine/scene/animation/ZefAnimCurve.h"
#include "engine/scene/animation/ZefHalfFloat.h"
#include "engine/scene/base/ZefSceneClass.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/shaders/XSimpleShader.h"
#include "engine/scene/data/textures/XTextureStage.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace {
// InternalFlags: the default mark lets the attribute-sharing action swap an object for a shared
// one, which must not happen to an animated target; the animated mark says why.
constexpr uint8_t kInternalDefault = 0x01;
constexpr uint8_t kInternalAnimated = 0x08;

// The test compares bits, so only positive zero counts. -0.0 has its sign bit set and passes as
// non-zero, and a clip with that weight is still evaluated and marks its bindings as contributing.
bool IsZero(float weight)
{
    return std::bit_cast<uint32_t>(weight) == 0;
}

// The number is a fixed label chosen by the caller. Failures may share one: AttachToNode passes
// 300 both for a target it cannot select and for a multi-value field, so the text tells them
// apart.
void ReportAt(int line, const char* text)
{
    ZefReportErrorF(".\\AnimInstanceImpl (%d): %s", line, text);
}

void ReportMissingNode(int line, const char* path)
{
    ReportAt(line, (std::string("Failed to find node: ") + path + "\r\n").c_str());
}

// Checked downcast: the class test has to come first because static_cast checks nothing. Null
// passes through as null, which lets SelectTarget chain casts over members that may be unset.
template <class T> T* As(XContainer* object)
{
    return object != nullptr && object->GetClass()->IsDerivedFrom(&T::sClass) ? static_cast<T*>(object) : nullptr;
}

// The container a map entry's flags select at node; null when the node does not have it.
XContainer* SelectTarget(XNode* node, uint8_t flags, bool textureGenerators)
{
    // The flags are tested in this order and the first match decides, so an entry with both the
    // core and the colour set flag gets the core. A node of the wrong kind gives null; there is no
    // falling back to the node itself.
    if (flags & kAnimTargetCore) {
        XGroup* group = As<XGroup>(node);
        return group != nullptr ? group->GetCore() : nullptr;
    }
    if (flags & kAnimTargetColorSet) {
        XShape* shape = As<XShape>(node);
        XGeoSet* geometry = shape != nullptr ? As<XGeoSet>(shape->m_Geometry) : nullptr;
        return geometry != nullptr ? geometry->m_ColorSet : nullptr;
    }
    // AttachToNode passes textureGenerators as false, so there this flag is passed over and the
    // entry ends at the node itself.
    if (textureGenerators && (flags & kAnimTargetTextureGen)) {
        XShape* shape = As<XShape>(node);
        XSimpleShader* shader = shape != nullptr ? As<XSimpleShader>(shape->m_Shader) : nullptr;
        if (shader == nullptr || shader->m_TextureStages.GetCount() == 0 || shader->m_TextureStages[0] == nullptr)
            return nullptr;
        return shader->m_TextureStages[0]->m_TextureGen;
    }
    return node;
}
} // namespace

ZEF_IMPLEMENT_CLASS(XAnimInstance, ZefNoParent)

ZEF_BEGIN_INTERFACE_MAP(XAnimInstance)
ZEF_INTERFACE_ENTRY(XAnimInstance, ZefObjectBase)
ZEF_INTERFACE_ENTRY(XAnimInstance, XAnimInstance)
ZEF_END_INTERFACE_MAP()

XAnimInstance::~XAnimInstance()
{
    ReleaseBindings();
    ZefReplaceRef(m_root, nullptr);
    ZefReplaceRef(m_library, nullptr);
}

// Each target is a reference held through a raw pointer, so clearing the vector alone would not
// give it up.
void XAnimInstance::ReleaseBindings()
{
    for (XAnimBinding& b : m_bindings)
        ZefReplaceRef(b.Target, nullptr);
    m_bindings.clear();
}

// Sizes the per-binding arrays to the map's entry count and empties them. Both attach methods call
// this before they look up a target, so a failed attach has already dropped the former bindings,
// and entries it did not reach keep a null target, which WriteBindings skips.
void XAnimInstance::PrepareBindings(uint32_t count)
{
    ReleaseBindings();
    m_bindings.resize(count);
    m_values.assign(count, 0.0f);
    m_weights.assign(count, 0.0f);
    m_contributing.assign(count, 0);
    m_stale = true;
}

void XAnimInstance::ResetSearch()
{
    m_search = nullptr;
}

ZefResult XAnimInstance::SetClipLibrary(XAnimClipLibrary* library)
{
    ZefReplaceRef(m_library, library);
    const uint32_t clips = m_library != nullptr ? m_library->GetClipCount() : 0;
    // Existing states are kept by index, so clip 2 of the new library inherits the weight and
    // timing of clip 2 of the old one.
    m_states.resize(clips);
    m_stale = true;
    // The bindings stay as they were until the next attach, so this array and m_bindings can
    // differ in length. WriteBindings and AccumulateClip bound their indices for that reason.
    m_contributing.resize(m_library != nullptr ? m_library->GetEntryCount() : 0, 0);
    return S_OK;
}

XAnimClipLibrary* XAnimInstance::GetClipLibrary()
{
    return m_library;
}

ZefResult XAnimInstance::SetSearchAction(ZefAnimNodeSearch search)
{
    m_search = search;
    return S_OK;
}

// Looks the field up once and caches it in the binding, so Update needs no lookup. Both checks
// come before the binding is touched, so a refused entry stays as PrepareBindings left it. The
// caller has to ensure a library, a non-null target and an index below the binding count.
ZefResult XAnimInstance::BindField(uint32_t index, XContainer* target, uint8_t flags, int failLine, int arrayLine)
{
    const XAnimMapEntry& entry = m_library->GetEntryAt(index);
    XContainerClass* cls = target->GetContainerClass();
    const XField* field = cls != nullptr ? cls->GetField(entry.Field) : nullptr;
    if (field == nullptr) {
        ZefReportErrorF(".\\AnimInstanceImpl (%d): Failed to find field %d on node: %s\n", failLine, int(entry.Field),
                        entry.NodePath.GetText());
        return E_FAIL;
    }
    if (field->IsArray()) {
        ReportAt(arrayLine, (std::string("Cannot animate multi-value field: ") + field->GetName() + " <- " +
                             entry.NodePath.GetText() + "\r\n")
                                .c_str());
        return E_FAIL;
    }
    XAnimBinding& b = m_bindings[index];
    ZefReplaceRef(b.Target, target);
    b.Flags = flags;
    b.FieldIndex = entry.Field;
    b.SubEntry = entry.SubEntry;
    b.Field = field;
    return S_OK;
}

ZefResult XAnimInstance::Attach(XNode* root)
{
    // The search set for this attach is taken and cleared ahead of the checks, so a failed attach
    // uses it up as well.
    ZefAnimNodeSearch search = m_search != nullptr ? m_search : ZefGetAnimNodeSearch();
    ResetSearch();
    if (m_library == nullptr) {
        ZefReportError("XAnimInstance::Attach failed - no clip library!\n");
        return E_FAIL;
    }
    const uint32_t count = m_library->GetEntryCount();
    PrepareBindings(count);
    XNode* node = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const XAnimMapEntry& entry = m_library->GetEntryAt(i);
        const char* path = entry.NodePath.GetText();
        // Neighbouring entries with the same path reuse the node found for the previous one; a new
        // search is made only when the path changes.
        if (i == 0 || std::strcmp(path, m_library->GetEntryAt(i - 1).NodePath.GetText()) != 0) {
            // The first piece from the root, then the whole path from there.
            const char* bar = std::strchr(path, '|');
            // For "a|b|c" the first search asks root for "a" and the second asks the node found
            // for the whole "a|b|c". A path without a bar needs just the first.
            const std::string first = bar != nullptr ? std::string(path, size_t(bar - path)) : std::string(path);
            node = search(root, first.c_str());
            if (node == nullptr) {
                ReportMissingNode(151, path);
                return E_FAIL;
            }
            if (bar != nullptr && (node = search(node, path)) == nullptr) {
                ReportMissingNode(166, path);
                return E_FAIL;
            }
        }
        const uint8_t flags = uint8_t(entry.Flags & 0xFF);
        XContainer* target = SelectTarget(node, flags, true);
        if (target == nullptr) {
            ReportMissingNode(151, path);
            return E_FAIL;
        }
        if (ZefFailed(BindField(i, target, flags, 209, 215)))
            return E_FAIL;
        // Other bits are kept: 0x05 becomes 0x0C.
        target->SetInternalFlags(uint8_t((target->GetInternalFlags() | kInternalAnimated) & ~kInternalDefault));
    }
    // Reached only when every entry is bound. After a failure m_root still names the root of the
    // last successful attach.
    ZefReplaceRef(m_root, root);
    return S_OK;
}

ZefResult XAnimInstance::AttachToNode(XNode* node)
{
    if (node == nullptr) {
        ZefReportError("XAnimInstance::AttachToNode failed - invalid node specified!\n");
        return E_FAIL;
    }
    if (m_library == nullptr) {
        ZefReportError("XAnimInstance::AttachToNode failed - no clip library!\n");
        return E_FAIL;
    }
    const uint32_t count = m_library->GetEntryCount();
    PrepareBindings(count);
    for (uint32_t i = 0; i < count; ++i) {
        const XAnimMapEntry& entry = m_library->GetEntryAt(i);
        XContainer* target = SelectTarget(node, uint8_t(entry.Flags & 0xFF), false);
        if (target == nullptr) {
            ReportMissingNode(300, entry.NodePath.GetText());
            return E_FAIL;
        }
        // The entry's flags chose the container, but the binding itself gets 0, so its values are
        // blended as a plain weighted sum without maximum or division.
        if (ZefFailed(BindField(i, target, 0, 209, 300)))
            return E_FAIL;
    }
    ZefReplaceRef(m_root, node);
    return S_OK;
}

// Adds one clip to the running blend. Values of 2 at weight 0.5 and 4 at weight 1.5 leave a sum of
// 1 + 6 = 7 and a weight of 2, which WriteBindings turns into 3.5 for a normalised binding.
void XAnimInstance::AccumulateClip(uint32_t clip, float weight, float time, bool first)
{
    const size_t bindingCount = m_bindings.size();
    for (XAnimChannelRecord& channel : m_library->GetClip(clip).Channels) {
        const uint32_t j = channel.Binding;
        if (j >= bindingCount)
            continue;
        const uint8_t flags = m_bindings[j].Flags;
        float value = first ? 0.0f : m_values[j];
        // The first clip's weight is recorded for its channels whether or not they contribute; a
        // later clip's weight is recorded only where it adds to a sum.
        bool countWeight = first;
        if (channel.Has(kAnimChannelMustContribute)) {
            const float u = ZefEvaluateAnimChannel(channel, time);
            if (flags & kAnimBlendMaximum) {
                // The clip's weight plays no part here. The running value starts at 0, so a
                // maximum never falls below 0.
                value = u > value ? u : value;
            } else {
                value = value + weight * u;
                countWeight = true;
            }
        }
        m_values[j] = value;
        if (countWeight)
            m_weights[j] += weight;
    }
}

// The flags depend on which weights are zero and not on their size, so they can be kept until
// m_stale is set. Clearing them first drops the bindings of clips whose weight has gone to zero.
void XAnimInstance::RecomputeContributing()
{
    std::fill(m_contributing.begin(), m_contributing.end(), uint8_t(0));
    if (m_library != nullptr) {
        const uint32_t clips = std::min(m_library->GetClipCount(), uint32_t(m_states.size()));
        for (uint32_t i = 0; i < clips; ++i) {
            if (IsZero(m_states[i].Weight))
                continue;
            for (const XAnimChannelRecord& channel : m_library->GetClip(i).Channels)
                if (channel.Has(kAnimChannelMustContribute) && channel.Binding < m_contributing.size())
                    m_contributing[channel.Binding] = 1;
        }
    }
    m_stale = false;
}

void XAnimInstance::WriteBindings()
{
    // The sorted map keeps a field's components together: one write per run of bindings with
    // the same target and field.
    const size_t count = std::min(m_bindings.size(), m_contributing.size());
    size_t i = 0;
    while (i < count) {
        const XAnimBinding& head = m_bindings[i];
        size_t end = i + 1;
        while (end < count && m_bindings[end].Target == head.Target && m_bindings[end].FieldIndex == head.FieldIndex)
            ++end;
        float components[kAnimMaxSubEntry] = {};
        // Tells the field which components are meant: if sub-entries 0 and 2 contribute and 1 does
        // not, the mask is 1 + 4 = 5 and the 0 in components[1] is not to be used.
        uint32_t mask = 0;
        for (size_t k = i; k < end; ++k) {
            const XAnimBinding& b = m_bindings[k];
            // The bound on SubEntry protects both the array index and the shift below.
            if (!m_contributing[k] || b.SubEntry >= kAnimMaxSubEntry)
                continue;
            float value = m_values[k];
            if ((b.Flags & kAnimBlendNormalise) && m_weights[k] != 0.0f)
                value /= m_weights[k];
            components[b.SubEntry] = value;
            mask |= 1u << b.SubEntry;
        }
        if (mask != 0 && head.Target != nullptr && head.Field != nullptr) {
            // A binding whose field refuses the floats keeps its value.
            (void)head.Field->SetFromFloats(head.Target, mask, components);
            // As a setter would: whoever derives state from the target (a placement's matrix, an
            // applied attribute) sees that it changed.
            ZefMarkModified(head.Target);
        }
        i = end;
    }
}

ZefResult XAnimInstance::Update()
{
    if (m_bindings.empty() || m_library == nullptr)
        return E_FAIL;
    // AccumulateClip adds to m_weights even for the first clip, so sums left from the last call
    // would spoil the division.
    std::fill(m_values.begin(), m_values.end(), 0.0f);
    std::fill(m_weights.begin(), m_weights.end(), 0.0f);
    const uint32_t clips = std::min(m_library->GetClipCount(), uint32_t(m_states.size()));
    bool first = true;
    for (uint32_t i = 0; i < clips; ++i) {
        const XAnimClipState& state = m_states[i];
        if (IsZero(state.Weight))
            continue;
        // With rate 2 and offset -6, time 4 plays the clip at 2. The flag stays true until a
        // weighted clip has been met, whatever its index.
        AccumulateClip(i, state.Weight, state.Rate * m_time + state.Offset, first);
        first = false;
    }
    // The flags must be current before writing. When all weights are zero none is set, so the
    // fields keep their values and the call still succeeds.
    if (m_stale)
        RecomputeContributing();
    WriteBindings();
    return S_OK;
}

// Puts the last key of each contributing channel into the blend arrays and writes them by the same
// path as Update. Bindings of other weighted clips are written again too, from what the arrays
// hold since the last Update.
ZefResult XAnimInstance::ApplyClip(uint32_t clip)
{
    if (m_bindings.empty() || m_library == nullptr)
        return E_FAIL;
    if (clip >= m_library->GetClipCount() || clip >= m_states.size())
        return E_INVALIDARG;
    for (const XAnimChannelRecord& channel : m_library->GetClip(clip).Channels) {
        const uint32_t j = channel.Binding;
        if (!channel.Has(kAnimChannelMustContribute) || j >= m_bindings.size())
            continue;
        if (channel.Keys.empty()) {
            m_values[j] = 0.0f;
            m_weights[j] = 0.0f;
        } else {
            m_values[j] = ZefHalfToFloat(channel.Keys.back().Value);
            // A weight of 1 makes the normalising division leave the key's value unchanged.
            m_weights[j] = 1.0f;
        }
    }
    // The clip's weight may be 0, so it is raised to 1 just long enough for RecomputeContributing
    // to count its channels. Restoring a zero weight sets m_stale again, and the next Update then
    // drops them.
    const float remembered = m_states[clip].Weight;
    // The clip index is one of the instance's own.
    (void)SetClipWeight(clip, 1.0f);
    if (m_stale)
        RecomputeContributing();
    (void)SetClipWeight(clip, remembered);
    WriteBindings();
    return S_OK;
}

ZefResult XAnimInstance::SetTime(float time)
{
    m_time = time;
    return S_OK;
}

float XAnimInstance::GetTime()
{
    return m_time;
}

const XAnimClipState* XAnimInstance::GetClipState(uint32_t clip)
{
    // The pointer leads into m_states, so it must not be kept across SetClipLibrary, which resizes
    // that vector.
    return clip < m_states.size() ? &m_states[clip] : nullptr;
}

ZefResult XAnimInstance::SetClipWeight(uint32_t clip, float weight)
{
    if (clip >= m_states.size())
        return E_INVALIDARG;
    // Going from 0.3 to 0.6 leaves the set of contributing bindings alone; going from 0 to 0.3 or
    // back changes it.
    if (IsZero(m_states[clip].Weight) != IsZero(weight))
        m_stale = true;
    m_states[clip].Weight = weight;
    return S_OK;
}

ZefResult XAnimInstance::SetClipTime(uint32_t clip, float offset, float rate)
{
    if (clip >= m_states.size())
        return E_INVALIDARG;
    // Timing has no influence on which bindings contribute, so m_stale is left alone.
    m_states[clip].Offset = offset;
    m_states[clip].Rate = rate;
    return S_OK;
}

XNode* XAnimInstance::GetRoot()
{
    return m_root;
}

XContainer* XAnimInstance::GetBindingTarget(uint32_t binding)
{
    // Also null for a binding that a failed attach did not reach. No reference is added for the
    // caller.
    return binding < m_bindings.size() ? m_bindings[binding].Target : nullptr;
}
