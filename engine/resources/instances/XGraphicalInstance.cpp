/*
 * Gives an instance its own root group, hung in a scene bin, and keeps the root's transform in
 * step with the instance's placement. An instance on its own sets the transform's translate,
 * rotate and scale fields; once linked to a parent or children, it computes a whole matrix and
 * writes that directly. Matrices are pushed downwards: FullUpdate and UpdateChild work out what
 * each child inherits, hand it over and make the child place itself again. Init must run before
 * BuildRoot, which needs the bin, and ReleaseSubgraph takes the subgraph out again.
 */
#include "engine/resources/instances/XGraphicalInstance.h"

#include "engine/resources/instances/ZefGraphicalSceneBins.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/ZefEulerToMatrix.h"

#include <cmath>
#include <cstring>

namespace {

// Raised in the constructor and lowered in the destructor, so it also counts instances whose root
// has not been built or is already released.
uint32_t s_LiveCount = 0;

int32_t IndexOfChild(XInteriorNode* parent, XNode* node)
{
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChild(i) == node)
            return int32_t(i);
    return -1;
}

// The matrix a group's core applies, or null for a group without a matrix core.
const XMatrix43* CoreMatrix(XNode* node)
{
    // The result points into the core, so it is valid only while the core lives. A transform
    // marked modified is rebuilt first, as its stored matrix would otherwise be stale; a plain
    // matrix core is read as it is.
    if (!node->GetClass()->IsDerivedFrom(&XGroup::sClass))
        return nullptr;
    XCore* core = static_cast<XGroup*>(node)->GetCore();
    if (core == nullptr || !core->GetClass()->IsDerivedFrom(&XMatrix::sClass))
        return nullptr;
    auto* matrix = static_cast<XMatrix*>(core);
    if (core->GetClass()->IsDerivedFrom(&XTransform::sClass) && ZefIsModified(core))
        static_cast<XTransform*>(core)->UpdateMatrix();
    return &matrix->m_Matrix;
}

float RowLength(const float* row)
{
    // A row is the image of one axis, so its length is the scale along that axis: (0, 2, 0) gives
    // 2.
    return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
}

} // namespace

XGraphicalInstance::XGraphicalInstance()
{
    ++s_LiveCount;
}

XGraphicalInstance::~XGraphicalInstance()
{
    --s_LiveCount;
}

uint32_t XGraphicalInstance::GetLiveCount()
{
    return s_LiveCount;
}

XTransform* XGraphicalInstance::GetTransform() const
{
    // The cast relies on BuildRoot having made the core an XTransform, so the root's core must not
    // be replaced by another kind. Null before BuildRoot and after the root is released.
    return m_Root ? static_cast<XTransform*>(m_Root->GetCore()) : nullptr;
}

uint32_t XGraphicalInstance::RotateOrder() const
{
    XTransform* transform = GetTransform();
    return transform != nullptr ? transform->GetRotateOrder() : kRotateOrderXYZ;
}

ZefResult XGraphicalInstance::Init(XResourceDescriptor* descriptor, SceneBinIndex bin, bool realTime)
{
    // The base keeps the bin and flags; its E_NOTIMPL only says it builds nothing.
    (void)XGraphicalInstanceCore::Init(descriptor, bin, realTime);
    m_PlacementValid = 1;
    return S_OK;
}

ZefResult XGraphicalInstance::BuildRoot(XResourceDescriptor* descriptor, const char* rootName, XNode* content)
{
    // The bin is looked up first, so a missing one leaves the descriptor and any existing root
    // untouched.
    XInteriorNode* binNode = ZefGetGraphicalBinNode(m_Bin);
    if (binNode == nullptr)
        return E_FAIL;
    // The new reference is taken before the old one is dropped, in case both are the same
    // descriptor.
    if (descriptor != nullptr)
        descriptor->AddRef();
    if (m_pDescriptor != nullptr)
        m_pDescriptor->Release();
    m_pDescriptor = descriptor;
    ZefPtr<XTransform> transform(ZefNewSceneObject<XTransform>());
    m_Root = ZefNewSceneObject<XGroup>();
    if (!transform || !m_Root)
        return E_OUTOFMEMORY;
    // The members are copied into the fresh transform, so a placement set before the root existed
    // is not lost.
    transform->SetTranslate(m_Position);
    transform->SetRotate(m_Rotation);
    transform->SetScale(m_Scale);
    m_Root->SetCore(transform.Get());
    if (rootName != nullptr)
        m_Root->m_Name = rootName;
    // Cannot fail below an array's limit.
    if (content != nullptr)
        (void)m_Root->AddChild(content);
    (void)binNode->AddChild(m_Root.Get());
    m_Flags |= kFlagVisible;
    m_pParent = nullptr;
    return S_OK;
}

XMatrix43 XGraphicalInstance::ChildMatrix(size_t index, const XMatrix43& world, const XMatrix43& rootInherited)
{
    // An empty chain means the child was attached without a node name, so it takes the root's
    // matrix, which the caller has already masked.
    const std::vector<ZefPtr<XNode>>& chain = m_ChildChains[index];
    if (chain.empty())
        return rootInherited;
    // The node's matrix in the world: the cores on the chain below the root, inner first, then
    // the root's own world matrix.
    XMatrix43 m = XMatrix43::Identity;
    // Index 0 is the root, whose matrix is already in world, so the loop stops at 1. For a chain
    // of root, arm, hand it applies hand, then arm, and world follows after the loop. Nodes
    // without a matrix core add nothing.
    for (size_t i = chain.size(); i-- > 1;)
        if (const XMatrix43* core = CoreMatrix(chain[i].Get()))
            m.Multiply(m, *core);
    m.Multiply(m, world);
    if (!(m_InheritMask & kInheritTranslation))
        m.T = {0.0f, 0.0f, 0.0f};
    // The lengths are taken before the rotation is replaced, because they are the only record of
    // the scale when the child inherits scale but not rotation.
    const float lengths[3] = {RowLength(m.R.m[0]), RowLength(m.R.m[1]), RowLength(m.R.m[2])};
    if (!(m_InheritMask & kInheritRotation)) {
        m.R = XMatrix3::Identity;
        if (m_InheritMask & kInheritScale)
            m.R.Scale(lengths[0], lengths[1], lengths[2]);
    } else if (!(m_InheritMask & kInheritScale)) {
        // Dividing each row by its length removes the scale and keeps the direction: (0, 2, 0)
        // becomes (0, 1, 0). A row of length zero has no direction and is left alone to avoid
        // dividing by zero.
        for (int r = 0; r < 3; ++r)
            if (lengths[r] > 0.0f)
                for (int c = 0; c < 3; ++c)
                    m.R.m[r][c] /= lengths[r];
    }
    return m;
}

ZefResult XGraphicalInstance::FullUpdate(Placement)
{
    // The placement argument is ignored: whichever part changed, the matrix is rebuilt whole, the
    // instance's own first and then the parent's.
    const uint32_t order = RotateOrder();
    XMatrix43 world = OwnMatrix(order);
    if (m_pParent != nullptr)
        world.Multiply(world, m_ParentMatrix);
    const ZefResult result = ApplyMatrix(world);
    XMatrix43 rootInherited = world;
    // For children at the root, the mask filters only this instance's own placement; the parent's
    // matrix is then applied in full. For children at a named node, ChildMatrix masks the complete
    // product instead.
    if (m_InheritMask != kInheritAll) {
        rootInherited = MaskedMatrix(order);
        if (m_pParent != nullptr)
            rootInherited.Multiply(rootInherited, m_ParentMatrix);
    }
    for (size_t i = 0; i < m_Children.size(); ++i) {
        XGraphicalInstanceCore* child = m_Children[i];
        // Placing a child cannot fail.
        (void)child->SetParentMatrix(ChildMatrix(i, world, rootInherited));
        // The child's own scale is passed back unchanged with the last argument true, purely to
        // make it place itself again under the new parent matrix.
        const float* scale = child->GetScale();
        (void)child->SetScale(scale[0], scale[1], scale[2], true);
    }
    return result;
}

ZefResult XGraphicalInstance::SetPositionAndRotation(const XVector3& position, const XVector3& rotation)
{
    const auto same = [](const XVector3& a, const XVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    // The single update is taken only for a linked instance with a valid placement where both
    // values differ. With a new rotation but the same position, for example, the two ordinary
    // setters run instead. Both are called even if the first fails, and the first failure is the
    // one returned.
    if (!IsPlacementValid() || IsSimple() || same(m_Position, position) || same(m_Rotation, rotation)) {
        const ZefResult moved = SetPosition(position.x, position.y, position.z, false);
        const ZefResult turned = SetRotation(rotation.x, rotation.y, rotation.z, false);
        return ZefFailed(moved) ? moved : turned;
    }
    // A linked instance builds its whole matrix from both whichever of them changed, so one
    // update leaves it and its children as two would.
    m_Position = position;
    m_Rotation = rotation;
    return FullUpdate(Placement::Rotation);
}

ZefResult XGraphicalInstance::UpdateChild(size_t index)
{
    XMatrix43 world;
    // With a parent, the world matrix is computed afresh from the placement and the parent's
    // matrix. Without one, it is read from the transform, which also holds a matrix given through
    // SetMatrix that the placement members do not describe.
    if (m_pParent != nullptr) {
        world = OwnMatrix(RotateOrder());
        world.Multiply(world, m_ParentMatrix);
    } else {
        // Cannot fail.
        (void)GetWorldMatrix(&world);
    }
    XMatrix43 rootInherited = world;
    if (m_InheritMask != kInheritAll) {
        rootInherited = MaskedMatrix(RotateOrder());
        if (m_pParent != nullptr)
            rootInherited.Multiply(rootInherited, m_ParentMatrix);
    }
    XGraphicalInstanceCore* child = m_Children[index];
    // Placing a child cannot fail.
    (void)child->SetParentMatrix(ChildMatrix(index, world, rootInherited));
    const float* position = child->GetPosition();
    // Setting the child's own position again, with the last argument true, makes it apply the
    // inherited matrix.
    return child->SetPosition(position[0], position[1], position[2], true);
}

ZefResult XGraphicalInstance::AttachChild(XGraphicalInstanceCore* child, const char* nodeName)
{
    if (child == nullptr || child == this)
        return E_INVALIDARG;
    std::vector<ZefPtr<XNode>> chain;
    // A null or empty name leaves the chain empty, which ChildMatrix takes as attached at the
    // root. With a name, any search result other than S_OK, even another success code, counts as
    // not found, and nothing has been linked by then.
    if (nodeName != nullptr && *nodeName != 0) {
        ZefPtr<XSearchAction> search(static_cast<XSearchAction*>(XSearchAction::sClass.CreateInstance()));
        if (!search || !m_Root || ZefFailed(search->SetSearchName(nodeName)) || search->Apply(m_Root.Get()) != S_OK)
            return E_FAIL;
        uint32_t count = 0;
        XNode* const* nodes = search->GetChain(&count);
        // The chain is copied because it must outlast the search action, which ends with this
        // block.
        chain.assign(nodes, nodes + count);
    }
    // Chain and child must go in at the same index before UpdateChild runs, since it reads both
    // lists by that index.
    m_ChildChains.push_back(std::move(chain));
    m_Children.push_back(child);
    // Linking a child cannot fail.
    (void)child->SetParent(this);
    (void)UpdateChild(m_Children.size() - 1);
    return S_OK;
}

ZefResult XGraphicalInstance::DetachChild(XGraphicalInstanceCore* child)
{
    for (size_t i = 0; i < m_Children.size(); ++i) {
        if (m_Children[i] != child)
            continue;
        // Both lists lose the same index, so the remaining children keep their own chains.
        m_Children.erase(m_Children.begin() + ptrdiff_t(i));
        m_ChildChains.erase(m_ChildChains.begin() + ptrdiff_t(i));
        // Unlinking and placing a child cannot fail.
        (void)child->SetParent(nullptr);
        // The child no longer inherits anything: it goes back to placing itself.
        (void)child->SetParentMatrix(XMatrix43::Identity);
        // Done after the parent and its matrix are cleared, so the child is placed by its own
        // values alone.
        const float* position = child->GetPosition();
        (void)child->SetPosition(position[0], position[1], position[2], true);
        // While linked, ApplyMatrix wrote only the matrix and left the transform's fields behind.
        // They are brought up to date here, because from now on they drive the transform again.
        if (IsSimple())
            WritePlacementToTransform();
        return S_OK;
    }
    // A null child and an unknown one get different messages but the same E_FAIL; an instance
    // without a descriptor is reported with an empty name.
    const char* self = m_pDescriptor != nullptr ? m_pDescriptor->GetName() : "";
    if (child == nullptr) {
        ZefReportError("Attempting to remove a NULL child.\r\n");
    } else {
        XResourceDescriptor* childDescriptor = child->GetDescriptor();
        ZefReportErrorF("The child could not be found when removing %s from %s\r\n",
                        childDescriptor != nullptr ? childDescriptor->GetName() : "", self);
    }
    return E_FAIL;
}

void XGraphicalInstance::WritePlacementToTransform()
{
    if (XTransform* transform = GetTransform()) {
        transform->SetTranslate(m_Position);
        transform->SetRotate(m_Rotation);
        transform->SetScale(m_Scale);
    }
}

ZefResult XGraphicalInstance::ApplyPosition(const XVector3& position)
{
    XTransform* transform = GetTransform();
    if (transform == nullptr)
        return E_FAIL;
    transform->SetTranslate(position);
    return S_OK;
}

ZefResult XGraphicalInstance::ApplyRotation(const XVector3& rotation)
{
    XTransform* transform = GetTransform();
    if (transform == nullptr)
        return E_FAIL;
    transform->SetRotate(rotation);
    return S_OK;
}

ZefResult XGraphicalInstance::ApplyScale(const XVector3& scale)
{
    XTransform* transform = GetTransform();
    if (transform == nullptr)
        return E_FAIL;
    transform->SetScale(scale);
    return S_OK;
}

ZefResult XGraphicalInstance::ApplyMatrix(const XMatrix43& matrix)
{
    XTransform* transform = GetTransform();
    if (transform == nullptr)
        return E_FAIL;
    // The modified mark is cleared after the write; if it stayed set, the next GetWorldMatrix
    // would rebuild the matrix from the fields and overwrite this one.
    transform->m_Matrix = matrix;
    ZefClearModified(transform);
    return S_OK;
}

ZefResult XGraphicalInstance::ApplyVisible(bool visible)
{
    XInteriorNode* binNode = ZefGetGraphicalBinNode(m_Bin);
    if (binNode == nullptr || !m_Root)
        return E_FAIL;
    // The selector is made on the first visibility change and then kept, so repeated hiding does
    // not create new nodes.
    if (!m_HiddenSelector) {
        m_HiddenSelector = ZefNewSceneObject<XBinSelector>();
        if (!m_HiddenSelector)
            return E_OUTOFMEMORY;
        m_HiddenSelector->m_OpaqueBin = uint8_t(kHiddenRenderBin);
        m_HiddenSelector->m_TransparentBin = uint8_t(kHiddenRenderBin);
    }
    // Exactly one of the two hangs in the bin: the root while shown, the selector while hidden.
    // Asking for the state already in force therefore finds nothing to remove and returns E_FAIL
    // with the bin unchanged.
    XNode* leaving = visible ? static_cast<XNode*>(m_HiddenSelector.Get()) : static_cast<XNode*>(m_Root.Get());
    const int32_t at = IndexOfChild(binNode, leaving);
    if (at < 0)
        return E_FAIL;
    // The bin node's reference keeps the node alive while it moves.
    ZefPtr<XNode> keep(leaving);
    // The index was found above.
    (void)binNode->m_Children.Remove(uint32_t(at));
    // The selector holds the root only while hidden and is emptied on showing. ReleaseSubgraph
    // relies on this, taking a selector with children as the sign that the instance is hidden.
    if (visible) {
        // Cannot fail below an array's limit.
        (void)binNode->AddChild(m_Root.Get());
        (void)m_HiddenSelector->m_Children.Remove(0, m_HiddenSelector->GetChildCount());
    } else {
        (void)binNode->AddChild(m_HiddenSelector.Get());
        (void)m_HiddenSelector->m_Children.Remove(0, m_HiddenSelector->GetChildCount());
        (void)m_HiddenSelector->AddChild(m_Root.Get());
    }
    return S_OK;
}

XNode* XGraphicalInstance::FindNode(const char* name)
{
    if (!m_Root || name == nullptr)
        return nullptr;
    return XSearchAction::FindNode(m_Root.Get(), name);
}

XNode* XGraphicalInstance::FindNodeAgain(const char* name)
{
    return FindNode(name);
}

ZefResult XGraphicalInstance::GetWorldMatrix(XMatrix43* out)
{
    XTransform* transform = GetTransform();
    // An instance without a root also gives E_POINTER, not just a null out.
    if (out == nullptr || transform == nullptr)
        return E_POINTER;
    if (ZefIsModified(transform))
        transform->UpdateMatrix();
    *out = transform->m_Matrix;
    return S_OK;
}

ZefResult XGraphicalInstance::SetMatrix(const XMatrix43& matrix)
{
    // Position, rotation and scale no longer describe where the instance is, so the placement is
    // marked invalid and SetPositionAndRotation will not take its single update. The matrix is
    // applied before the loop because a parentless UpdateChild reads it back from the transform.
    m_PlacementValid = 0;
    const ZefResult result = ApplyMatrix(matrix);
    // Each child reports its own trouble.
    for (size_t i = 0; i < m_Children.size(); ++i)
        (void)UpdateChild(i);
    return result;
}

ZefResult XGraphicalInstance::OnFinalRelease()
{
    return ReleaseSubgraph();
}

ZefResult XGraphicalInstance::ReleaseSubgraph()
{
    ZefResult result = ResetCore();
    // The children and their chains are cleared together, as their indices must match.
    m_Children.clear();
    m_ChildChains.clear();
    m_Flags = uint8_t(m_Flags & ~kFlagVisible);
    m_PlacementValid = 1;
    // The node to remove is the one actually in the bin: the selector when it holds the root,
    // otherwise the root itself.
    XNode* hanging = (m_HiddenSelector && m_HiddenSelector->GetChildCount() != 0)
                         ? static_cast<XNode*>(m_HiddenSelector.Get())
                         : static_cast<XNode*>(m_Root.Get());
    XInteriorNode* binNode = ZefGetGraphicalBinNode(m_Bin);
    const int32_t at = (binNode != nullptr && hanging != nullptr) ? IndexOfChild(binNode, hanging) : -1;
    // An instance that never built a root also ends up here, since a null node gives -1. E_FAIL
    // then replaces whatever ResetCore returned.
    if (at < 0) {
        ZefReportErrorF("Could not find resource under root node when deleting %s\r\n",
                        m_pDescriptor != nullptr ? m_pDescriptor->GetName() : "");
        return E_FAIL;
    }
    // The index was found above.
    (void)binNode->m_Children.Remove(uint32_t(at));
    // The pointers are dropped only after the bin has let go of its child, because the lookup
    // above needs them.
    m_Root.Reset();
    m_HiddenSelector.Reset();
    return result;
}
