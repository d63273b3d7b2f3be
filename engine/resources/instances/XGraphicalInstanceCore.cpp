/*
 * Keeps a graphical instance's placement, links and reference count. SetPosition, SetRotation and
 * SetScale all go through SetPlacement, which drops unchanged values and then either writes one
 * value through an Apply method or runs FullUpdate. FullUpdate builds the world matrix, stores the
 * inherited matrix in each child and forces that child to place itself again, so a change travels
 * down the whole tree. The last Release ends in OnFinalRelease, whose version here only calls
 * ResetCore to undo links and placement.
 */
#include "engine/resources/instances/XGraphicalInstanceCore.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <algorithm>

namespace {
constexpr uint16_t kCountMask = 0x3FFF;
}

XGraphicalInstanceCore::~XGraphicalInstanceCore()
{
    if (m_pDescriptor != nullptr)
        m_pDescriptor->Release();
}

ZefResult XGraphicalInstanceCore::QueryInterface(const ZefGuid&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return E_NOINTERFACE;
}

// Example: at 0x3FFE the next call reports once and stores 0x3FFF; calls after that return early,
// so the message is not repeated and the carry never reaches the top two bits.
int XGraphicalInstanceCore::AddRef()
{
    // The top two bits of the word are not the count's. A count at its top stays there: the
    // instance is then kept for good rather than going back to its pool while it is held.
    const uint16_t count = m_RefCount & kCountMask;
    if (count == kCountMask)
        return count;
    if (count + 1 == kCountMask)
        ZefReportErrorF("A graphical instance has %u references: its count saturated and it is kept for good\n",
                        unsigned(kCountMask));
    m_RefCount = uint16_t((m_RefCount & ~kCountMask) | (count + 1));
    return count + 1;
}

int XGraphicalInstanceCore::Release()
{
    const uint16_t count = m_RefCount & kCountMask;
    // A saturated count no longer knows how many references there are; one of 0 has none to drop.
    if (count == kCountMask || count == 0)
        return count;
    // The 0 is stored before OnFinalRelease runs, so code reached from there already reads a count
    // of 0, and a nested Release returns early instead of running the final release twice.
    m_RefCount = uint16_t((m_RefCount & ~kCountMask) | (count - 1));
    // The instance is gone after this.
    if (count == 1)
        (void)OnFinalRelease();
    // Answered from the local copy, because the member may already belong to the instance's next
    // use.
    return count - 1;
}

ZefResult XGraphicalInstanceCore::SetParent(XGraphicalInstanceCore* parent)
{
    m_pParent = parent;
    return S_OK;
}

XGraphicalInstanceCore* XGraphicalInstanceCore::GetParent()
{
    return m_pParent;
}

bool XGraphicalInstanceCore::HasParent()
{
    return m_pParent != nullptr;
}

bool XGraphicalInstanceCore::IsRealTime()
{
    return (m_Flags & kFlagRealTime) != 0;
}

ZefResult XGraphicalInstanceCore::ReleaseDescriptor()
{
    XResourceDescriptor* descriptor = m_pDescriptor;
    // The member is cleared before the call to Release, so whatever that call reaches no longer
    // finds the descriptor here.
    m_pDescriptor = nullptr;
    if (descriptor != nullptr)
        descriptor->Release();
    return S_OK;
}

// The descriptor argument is not stored here; only the bin and the real-time bit change, and the
// other flag bits stay as they were.
ZefResult XGraphicalInstanceCore::Init(XResourceDescriptor*, SceneBinIndex bin, bool realTime)
{
    m_Bin = bin;
    m_Flags = uint8_t(realTime ? (m_Flags | kFlagRealTime) : (m_Flags & ~kFlagRealTime));
    return E_NOTIMPL;
}

SectionId XGraphicalInstanceCore::GetSectionId()
{
    return m_pDescriptor != nullptr ? m_pDescriptor->GetSectionId() : SectionId(0);
}

ZefResult XGraphicalInstanceCore::SetPoolIndex(uint16_t index)
{
    m_PoolIndex = index;
    return S_OK;
}

uint16_t XGraphicalInstanceCore::GetPoolIndex()
{
    return m_PoolIndex;
}

SceneBinIndex XGraphicalInstanceCore::GetBin()
{
    return m_Bin;
}

XResourceDescriptor* XGraphicalInstanceCore::GetDescriptor()
{
    return m_pDescriptor;
}

ZefResult XGraphicalInstanceCore::Unused(void*)
{
    return E_NOTIMPL;
}

// A new mask changes nothing in this instance's own placement, only what its children receive. The
// forced position call is there to make FullUpdate hand out the new matrix.
ZefResult XGraphicalInstanceCore::SetInheritMask(uint8_t mask)
{
    if (mask == m_InheritMask)
        return S_OK;
    m_InheritMask = mask;
    // Placing cannot fail.
    (void)SetPosition(m_Position.x, m_Position.y, m_Position.z, true);
    return S_OK;
}

ZefResult XGraphicalInstanceCore::SetPosition(float x, float y, float z, bool forced)
{
    return SetPlacement(Placement::Position, {x, y, z}, forced);
}

ZefResult XGraphicalInstanceCore::SetRotation(float x, float y, float z, bool forced)
{
    return SetPlacement(Placement::Rotation, {x, y, z}, forced);
}

ZefResult XGraphicalInstanceCore::SetScale(float x, float y, float z, bool forced)
{
    return SetPlacement(Placement::Scale, {x, y, z}, forced);
}

ZefResult XGraphicalInstanceCore::SetPlacement(Placement which, const XVector3& value, bool forced)
{
    XVector3& stored = which == Placement::Position ? m_Position : which == Placement::Rotation ? m_Rotation : m_Scale;
    // Placement that is no longer valid makes the stored numbers useless for comparison, so even
    // an equal value has to be written again.
    forced = forced || !IsPlacementValid();
    if (!forced && stored.x == value.x && stored.y == value.y && stored.z == value.z)
        return S_OK;
    stored = value;
    SetPlacementValid();
    if (IsSimple())
        return ApplyPlacement(which, stored);
    // The world matrix holds all three parts, so the kind passed on only decides which setter
    // refreshes the children.
    return FullUpdate(which);
}

ZefResult XGraphicalInstanceCore::ApplyPlacement(Placement which, const XVector3& value)
{
    switch (which) {
    case Placement::Position:
        return ApplyPosition(value);
    case Placement::Rotation:
        return ApplyRotation(value);
    case Placement::Scale:
        return ApplyScale(value);
    }
    return E_FAIL;
}

// The parent is left out here; callers multiply by m_ParentMatrix themselves when there is one.
XMatrix43 XGraphicalInstanceCore::OwnMatrix(uint32_t rotateOrder) const
{
    XMatrix43 m;
    ZefEulerToMatrix(m_Rotation, rotateOrder, m.R);
    m.R.Scale(m_Scale.x, m_Scale.y, m_Scale.z);
    m.T = m_Position;
    return m;
}

// A part whose bit is missing becomes neutral. With a mask of 1 the result is an identity
// rotation, no scale and the position, so children follow the place but do not turn or grow.
XMatrix43 XGraphicalInstanceCore::MaskedMatrix(uint32_t rotateOrder) const
{
    XMatrix43 m;
    if (m_InheritMask & kInheritRotation)
        ZefEulerToMatrix(m_Rotation, rotateOrder, m.R);
    else
        m.R = XMatrix3::Identity;
    if (m_InheritMask & kInheritScale)
        m.R.Scale(m_Scale.x, m_Scale.y, m_Scale.z);
    if (m_InheritMask & kInheritTranslation)
        m.T = m_Position;
    else
        m.T = {0.0f, 0.0f, 0.0f};
    return m;
}

ZefResult XGraphicalInstanceCore::FullUpdate(Placement which)
{
    XMatrix43 world = OwnMatrix(kRotateOrderXYZ);
    // Own matrix first, parent second: the local placement is applied inside the parent's space,
    // and swapping the two would give another result.
    if (m_pParent != nullptr)
        world.Multiply(world, m_ParentMatrix);
    const ZefResult result = ApplyMatrix(world);
    XMatrix43 inherited = world;
    // With the full mask the world matrix is already what children inherit, so the second build is
    // skipped. The mask never affects the matrix applied to this instance itself.
    if (m_InheritMask != kInheritAll) {
        inherited = MaskedMatrix(kRotateOrderXYZ);
        if (m_pParent != nullptr)
            inherited.Multiply(inherited, m_ParentMatrix);
    }
    for (XGraphicalInstanceCore* child : m_Children) {
        // Placing a child cannot fail.
        (void)child->SetParentMatrix(inherited);
        (void)RefreshChild(child, which);
    }
    return result;
}

// The child's own numbers have not changed, only its m_ParentMatrix, so without force SetPlacement
// would return early. As the child has a parent it takes the FullUpdate path and refreshes its own
// children in turn.
ZefResult XGraphicalInstanceCore::RefreshChild(XGraphicalInstanceCore* child, Placement which)
{
    switch (which) {
    case Placement::Position:
        return child->SetPosition(child->m_Position.x, child->m_Position.y, child->m_Position.z, true);
    case Placement::Rotation:
        return child->SetRotation(child->m_Rotation.x, child->m_Rotation.y, child->m_Rotation.z, true);
    case Placement::Scale:
        return child->SetScale(child->m_Scale.x, child->m_Scale.y, child->m_Scale.z, true);
    }
    return E_FAIL;
}

ZefResult XGraphicalInstanceCore::SetVisible(bool visible)
{
    if (visible == IsVisible())
        return S_OK;
    m_Flags = uint8_t(visible ? (m_Flags | kFlagVisible) : (m_Flags & ~kFlagVisible));
    return ApplyVisible(visible);
}

ZefResult XGraphicalInstanceCore::AttachChild(XGraphicalInstanceCore* child, const char*)
{
    if (child == nullptr)
        return E_INVALIDARG;
    m_Children.push_back(child);
    // Linking a child cannot fail.
    (void)child->SetParent(this);
    // The list is no longer empty, so this forced call goes through FullUpdate and gives the new
    // child its parent matrix at once. The other children are refreshed as well.
    return SetPosition(m_Position.x, m_Position.y, m_Position.z, true);
}

// Only the link is cut: no reference is dropped and the child is not placed again here. A null or
// unknown child answers E_FAIL and changes nothing.
ZefResult XGraphicalInstanceCore::DetachChild(XGraphicalInstanceCore* child)
{
    auto it = std::find(m_Children.begin(), m_Children.end(), child);
    if (child == nullptr || it == m_Children.end())
        return E_FAIL;
    m_Children.erase(it);
    // Unlinking a child cannot fail.
    (void)child->SetParent(nullptr);
    return S_OK;
}

// Points at the first of three floats inside the instance, so the caller sees later changes and
// must not keep the pointer longer than the instance.
const float* XGraphicalInstanceCore::GetPosition()
{
    return &m_Position.x;
}

const float* XGraphicalInstanceCore::GetRotation()
{
    return &m_Rotation.x;
}

const float* XGraphicalInstanceCore::GetScale()
{
    return &m_Scale.x;
}

bool XGraphicalInstanceCore::IsVisible()
{
    return (m_Flags & kFlagVisible) != 0;
}

XGraphicalInstanceCore* XGraphicalInstanceCore::GetChild(uint32_t index)
{
    return m_Children[index];
}

uint32_t XGraphicalInstanceCore::GetChildCount()
{
    return uint32_t(m_Children.size());
}

// With a parent the result is the world placement, built from the matrix the parent last stored
// through SetParentMatrix.
ZefResult XGraphicalInstanceCore::GetLocalMatrix(XMatrix43* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = OwnMatrix(kRotateOrderXYZ);
    if (m_pParent != nullptr)
        out->Multiply(*out, m_ParentMatrix);
    return S_OK;
}

// Only stores the matrix; nothing moves until a placement call follows, as RefreshChild makes in
// FullUpdate.
ZefResult XGraphicalInstanceCore::SetParentMatrix(const XMatrix43& matrix)
{
    m_ParentMatrix = matrix;
    return S_OK;
}

ZefResult XGraphicalInstanceCore::OnFinalRelease()
{
    return ResetCore();
}

// Links are plain pointers, so both directions must be cut before the instance is used again, or a
// former parent would go on placing it. Each DetachChild removes the front entry, which is what
// ends the loop.
ZefResult XGraphicalInstanceCore::ResetCore()
{
    ZefResult result = S_OK;
    if (m_pParent != nullptr)
        result = m_pParent->DetachChild(this);
    // A child of this instance can always be detached.
    while (!m_Children.empty())
        (void)DetachChild(m_Children.front());
    // Written straight to the fields: no Apply method runs, so the scene transform is not touched
    // by this.
    m_Position = {0.0f, 0.0f, 0.0f};
    m_Rotation = {0.0f, 0.0f, 0.0f};
    m_Scale = {1.0f, 1.0f, 1.0f};
    // A pooled instance comes back as a new one would be.
    m_InheritMask = kInheritAll;
    m_ParentMatrix = XMatrix43::Identity;
    return result;
}
