#include "engine/scene/actions/XFlattenAction.h"

#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XShape.h"

#include <utility>

ZEF_IMPLEMENT_CLASS(XFlattenAction, XAction)

namespace {
// Classes not named here do nothing; transforms reach the matrix row through the root
// action's strong rows, after their matrix is brought up to date.
const XActionMethodRow kFlattenRows[] = {
    {XContainer::sClassInfo.Guid, &XFlattenAction::FlattenNothing, kActionModeExact, 0},
    {&XInteriorNode::kClassGuid, &XFlattenAction::FlattenInterior, kActionModeExact, 0},
    {&XBinSelector::kClassGuid, &XFlattenAction::FlattenBinGroup, kActionModeExact, 0},
    {&XBinModifier::kClassGuid, &XFlattenAction::FlattenBinGroup, kActionModeExact, 0},
    {&XPlatformSelector::kClassGuid, &XFlattenAction::FlattenBinGroup, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XFlattenAction::FlattenGroup, kActionModeExact, 0},
    {&XCore::kClassGuid, &XFlattenAction::FlattenCore, kActionModeExact, 0},
    {&XLightScope::kClassGuid, &XFlattenAction::FlattenCore, kActionModeExact, 0},
    {&XMatrix::kClassGuid, &XFlattenAction::FlattenMatrix, kActionModeExact, 0},
    {&XShape::kClassGuid, &XFlattenAction::FlattenShape, kActionModeExact, 0},
    {&XGeoSet::kClassGuid, &XFlattenAction::FlattenGeoSet, kActionModeExact, 0},
    {&XCoordSet::kClassGuid, &XFlattenAction::RefuseVertexSet, kActionModeExact, 0},
    {&XCoord3fSet::kClassGuid, &XFlattenAction::FlattenCoords, kActionModeExact, 0},
    {&XNormalSet::kClassGuid, &XFlattenAction::RefuseVertexSet, kActionModeExact, 0},
    {&XNormal3fSet::kClassGuid, &XFlattenAction::FlattenNormals, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// A core of a node marked this way (or of its group) stays where it is.
constexpr uint8_t kKeepCoreMark = 0x08;
constexpr float kIdentityTolerance = 0.00001f;

XFlattenAction* Self(XAction* action)
{
    return static_cast<XFlattenAction*>(action);
}
} // namespace
ZEF_ACTION_METHODS(XFlattenAction, kFlattenRows)

XFlattenAction::~XFlattenAction()
{
    if (m_target != nullptr)
        m_target->Release();
}

ZefResult XFlattenAction::SetTarget(ZefObjectBase* target)
{
    if (target != nullptr)
        target->AddRef();
    ZefObjectBase* old = m_target;
    m_target = target;
    if (old != nullptr)
        old->Release();
    return S_OK;
}

ZefResult XFlattenAction::SetFlattenMode(uint32_t bits)
{
    m_mode = bits;
    return S_OK;
}

ZefResult XFlattenAction::RunOnce(XContainer* root)
{
    return XAction::Apply(root);
}

ZefResult XFlattenAction::Apply(XContainer* root)
{
    if ((m_mode & (kDissolveNodes | kBakeMatrices)) != (kDissolveNodes | kBakeMatrices))
        return RunOnce(root);
    m_mode &= ~kDissolveNodes;
    ZefResult result = RunOnce(root);
    m_mode |= kDissolveNodes;
    if (ZefFailed(result))
        return result;
    return RunOnce(root);
}

ZefResult XFlattenAction::PreApply(XContainer*)
{
    SetCurrentMatrix(XMatrix43::Identity);
    m_atRoot = true;
    m_collections.clear();
    m_replacement.Reset();
    m_clone = ZefPtr<XCloneAction>(static_cast<XCloneAction*>(XCloneAction::sClass.CreateInstance()));
    if (m_clone.Get() == nullptr)
        return E_OUTOFMEMORY;
    // A fresh clone action takes any mode.
    (void)m_clone->SetCloneMode(XCloneAction::kCloneRoot);
    return S_OK;
}

ZefResult XFlattenAction::PostApply(XContainer*)
{
    m_collections.clear();
    m_replacement.Reset();
    return S_OK;
}

void XFlattenAction::SetCurrentMatrix(const XMatrix43& matrix)
{
    m_matrix = matrix;
    // Normals go through the transpose of the inverse of the rotation and scale part.
    XMatrix3 inverse;
    if (ZefFailed(inverse.Inverse(matrix.R)))
        inverse = XMatrix3::Identity;
    m_normalMatrix.R.TransposeOf(inverse);
    m_normalMatrix.T = XVector3{0, 0, 0};
}

bool XFlattenAction::MatrixIsIdentity() const
{
    return XMatrix43::IsEqual(m_matrix, XMatrix43::Identity, kIdentityTolerance);
}

ZefPtr<XContainer> XFlattenAction::CopyOf(XContainer* container)
{
    if (ZefFailed(m_clone->Apply(container)) || m_clone->GetResult() == container)
        return ZefPtr<XContainer>();
    return ZefPtr<XContainer>(m_clone->GetResult());
}

void XFlattenAction::OpenCollection(XInteriorNode* owner)
{
    m_collections.push_back({{}, owner});
}

void XFlattenAction::CloseCollection(bool keep)
{
    Collection top = std::move(m_collections.back());
    m_collections.pop_back();
    if (!keep)
        return;
    // When processing the owner's children copied it, the copy is what goes into the graph.
    auto* target = m_replacement.Get() != nullptr ? static_cast<XInteriorNode*>(m_replacement.Get()) : top.Owner;
    // Cannot fail below an array's limit.
    for (const ZefPtr<XNode>& node : top.Nodes)
        (void)target->AddChild(node.Get());
}

ZefResult XFlattenAction::ProcessChildren(XInteriorNode* node, bool collect)
{
    m_replacement.Reset();
    m_dissolved = false;
    if (node == nullptr)
        return S_OK;
    bool mayCopy = true;
    if (m_atRoot) {
        collect = false;
        mayCopy = false;
        m_atRoot = false;
    }
    if (!EnterLevel())
        return E_FAIL;
    // The children are held for the walk: the node (or its copy) may change meanwhile.
    MFieldBlock* block = node->m_Children.GetBlock();
    block->AddRef();
    const uint32_t count = block->GetCount();
    XNode* const* children = reinterpret_cast<XNode* const*>(block->Elements());
    ZefPtr<XContainer> copy;
    std::vector<uint32_t> removals;
    ZefResult result = S_OK;
    for (uint32_t k = 0; k < count; ++k) {
        XNode* child = children[k];
        if (child == nullptr)
            continue;
        m_dissolved = false;
        m_replacement.Reset();
        result = Dispatch(child);
        if (ZefFailed(result))
            break;
        result = S_OK;
        ZefPtr<XContainer> replacement = std::move(m_replacement);
        const bool dissolved = m_dissolved;
        if (replacement.Get() != nullptr) {
            if (collect) {
                m_collections.back().Nodes.emplace_back(static_cast<XNode*>(replacement.Get()));
                continue;
            }
            XInteriorNode* target = node;
            if (mayCopy) {
                if (copy.Get() == nullptr)
                    copy = CopyOf(node);
                if (copy.Get() == nullptr) {
                    result = E_OUTOFMEMORY;
                    break;
                }
                target = static_cast<XInteriorNode*>(copy.Get());
            }
            // The index is within the array it walks.
            (void)target->m_Children.Set(k, static_cast<XNode*>(replacement.Get()));
        } else if (collect) {
            if (!dissolved)
                m_collections.back().Nodes.emplace_back(child);
        } else if (dissolved) {
            removals.push_back(k);
        }
    }
    if (ZefSucceeded(result)) {
        auto* target = copy.Get() != nullptr ? static_cast<XInteriorNode*>(copy.Get()) : node;
        for (size_t i = removals.size(); i-- > 0;)
            (void)target->m_Children.Remove(removals[i]);
    }
    block->Release();
    LeaveLevel();
    m_replacement = ZefSucceeded(result) ? copy : ZefPtr<XContainer>();
    m_dissolved = ZefSucceeded(result) && collect;
    return result;
}

ZefResult XFlattenAction::VisitPart(XContainer* part, ZefPtr<XContainer>* replacement)
{
    m_replacement.Reset();
    m_dissolved = false;
    ZefResult result = Dispatch(part);
    *replacement = std::move(m_replacement);
    return result;
}

ZefResult XFlattenAction::FlattenNothing(XAction* action, XContainer*)
{
    Self(action)->m_replacement.Reset();
    return S_OK;
}

ZefResult XFlattenAction::FlattenInterior(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    auto* node = static_cast<XInteriorNode*>(container);
    if ((flatten->m_mode & kDissolveNodes) == 0)
        return flatten->ProcessChildren(node, false);
    if (!flatten->m_collections.empty())
        return flatten->ProcessChildren(node, true);
    flatten->OpenCollection(node);
    ZefResult result = flatten->ProcessChildren(node, false);
    flatten->CloseCollection(ZefSucceeded(result));
    return result;
}

ZefResult XFlattenAction::FlattenBinGroup(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    auto* node = static_cast<XInteriorNode*>(container);
    flatten->OpenCollection(node);
    ZefResult result = flatten->ProcessChildren(node, false);
    flatten->CloseCollection(ZefSucceeded(result));
    return result;
}

ZefResult XFlattenAction::FlattenGroup(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    auto* group = static_cast<XGroup*>(container);
    if (group->m_Core == nullptr)
        return FlattenInterior(action, container);
    XGroup* outer = action->GetCurrentGroup();
    action->SetCurrentGroup(group);
    flatten->m_matrixBaked = false;
    flatten->OpenCollection(group);
    flatten->m_replacement.Reset();
    ZefResult result = action->Dispatch(group->m_Core);
    action->SetCurrentGroup(outer);
    flatten->CloseCollection(ZefSucceeded(result));
    if (ZefFailed(result))
        return result;
    if (flatten->m_matrixBaked) {
        XContainer* replacement = flatten->m_replacement.Get();
        (replacement != nullptr ? static_cast<XGroup*>(replacement) : group)->SetCore(nullptr);
    }
    flatten->m_dissolved = false;
    return S_OK;
}

ZefResult XFlattenAction::FlattenCore(XAction* action, XContainer*)
{
    XFlattenAction* flatten = Self(action);
    ZefResult result = flatten->ProcessChildren(action->GetCurrentGroup(), false);
    flatten->m_matrixBaked = false;
    return result;
}

ZefResult XFlattenAction::FlattenMatrix(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    auto* core = static_cast<XMatrix*>(container);
    XGroup* group = action->GetCurrentGroup();
    const bool stays = (core->GetInternalFlags() & kKeepCoreMark) != 0 ||
                       (group != nullptr && (group->GetInternalFlags() & kKeepCoreMark) != 0);
    const XMatrix43 saved = flatten->m_matrix;
    if (stays) {
        flatten->SetCurrentMatrix(XMatrix43::Identity);
    } else {
        XMatrix43 local;
        local.Multiply(core->m_Matrix, flatten->m_matrix);
        flatten->SetCurrentMatrix(local);
    }
    ZefResult result = flatten->ProcessChildren(group, false);
    flatten->SetCurrentMatrix(saved);
    // Assigned after the children: a group below may have baked its own core.
    flatten->m_matrixBaked = !stays && (flatten->m_mode & kBakeMatrices) != 0;
    return result;
}

ZefResult XFlattenAction::FlattenShape(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    auto* shape = static_cast<XShape*>(container);
    const bool atRoot = std::exchange(flatten->m_atRoot, false);
    ZefPtr<XContainer> shader, geometry;
    ZefResult result = flatten->VisitPart(shape->m_Shader, &shader);
    if (ZefSucceeded(result))
        result = flatten->VisitPart(shape->m_Geometry, &geometry);
    flatten->m_replacement.Reset();
    flatten->m_dissolved = false;
    if (ZefFailed(result))
        return result;
    if (shader.Get() == nullptr && geometry.Get() == nullptr)
        return S_OK;
    ZefPtr<XContainer> copy = atRoot ? ZefPtr<XContainer>() : flatten->CopyOf(shape);
    if (!atRoot && copy.Get() == nullptr)
        return E_OUTOFMEMORY;
    auto* target = atRoot ? shape : static_cast<XShape*>(copy.Get());
    if (shader.Get() != nullptr)
        target->SetShader(shader.Get());
    if (geometry.Get() != nullptr)
        target->SetGeometry(geometry.Get());
    flatten->m_replacement = copy;
    return S_OK;
}

ZefResult XFlattenAction::FlattenGeoSet(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    auto* set = static_cast<XGeoSet*>(container);
    const bool atRoot = std::exchange(flatten->m_atRoot, false);
    ZefPtr<XContainer> coords, normals;
    ZefResult result = flatten->VisitPart(set->m_CoordSet, &coords);
    if (ZefSucceeded(result))
        result = flatten->VisitPart(set->m_NormalSet, &normals);
    flatten->m_replacement.Reset();
    if (ZefFailed(result))
        return result;
    if (coords.Get() == nullptr && normals.Get() == nullptr)
        return S_OK;
    ZefPtr<XContainer> copy = atRoot ? ZefPtr<XContainer>() : flatten->CopyOf(set);
    if (!atRoot && copy.Get() == nullptr)
        return E_OUTOFMEMORY;
    auto* target = atRoot ? set : static_cast<XGeoSet*>(copy.Get());
    if (coords.Get() != nullptr)
        target->SetCoordSet(static_cast<XCoordSet*>(coords.Get()));
    if (normals.Get() != nullptr)
        target->SetNormalSet(static_cast<XNormalSet*>(normals.Get()));
    flatten->m_replacement = copy;
    return S_OK;
}

ZefResult XFlattenAction::FlattenCoords(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    flatten->m_replacement.Reset();
    if ((flatten->m_mode & kBakeMatrices) == 0 || flatten->MatrixIsIdentity())
        return S_OK;
    ZefPtr<XCoord3fSet> baked(static_cast<XCoord3fSet*>(XContainer::Clone(container)));
    if (baked.Get() == nullptr)
        return E_OUTOFMEMORY;
    const uint32_t count = baked->m_Coord.GetCount();
    XVector3* coords = baked->m_Coord.Edit(count);
    if (coords == nullptr && count != 0)
        return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < count; ++i)
        coords[i].TransformPoint(coords[i], flatten->m_matrix);
    flatten->m_replacement = baked.Get();
    return S_OK;
}

ZefResult XFlattenAction::FlattenNormals(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = Self(action);
    flatten->m_replacement.Reset();
    if ((flatten->m_mode & kBakeMatrices) == 0 || flatten->MatrixIsIdentity())
        return S_OK;
    ZefPtr<XNormal3fSet> baked(static_cast<XNormal3fSet*>(XContainer::Clone(container)));
    if (baked.Get() == nullptr)
        return E_OUTOFMEMORY;
    const uint32_t count = baked->m_Normal.GetCount();
    XVector3* normals = baked->m_Normal.Edit(count);
    if (normals == nullptr && count != 0)
        return E_OUTOFMEMORY;
    for (uint32_t i = 0; i < count; ++i)
        normals[i].TransformPoint(normals[i], flatten->m_normalMatrix);
    flatten->m_replacement = baked.Get();
    return S_OK;
}

ZefResult XFlattenAction::RefuseVertexSet(XAction* action, XContainer*)
{
    Self(action)->m_replacement.Reset();
    return E_FAIL;
}
