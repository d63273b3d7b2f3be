/*
 * Flattens a scene graph by baking matrix cores into the geometry below them and by dissolving
 * coreless interior nodes into an enclosing node, as the bits of m_mode ask. FlattenNode and
 * FlattenShape do the work, with m_matrix carrying the matrix still to be baked down to the
 * shapes. A changed node below the root is not edited but copied: its handler leaves the copy in
 * m_replacement or sets m_dissolved, and ProcessChildren reads both after each dispatch to build
 * the parent's new child list. The root has no parent to take a copy, so it is edited in place.
 * Absorbs is asked before a matrix is let down, so that a core is dropped only when everything
 * below can take its effect.
 */
#include "engine/scene/actions/XFlattenAction.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/described/MField.h"
#include "engine/scene/data/geometry/XGeoSet.h"
#include "engine/scene/data/vertex/XCoord3fSet.h"
#include "engine/scene/data/vertex/XNormal3fSet.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XChildSelector.h"
#include "engine/scene/graph/XDetail.h"
#include "engine/scene/graph/XDetailSwitch.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XLightScope.h"
#include "engine/scene/graph/XMatrix.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSwitch.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/XTraversalMask.h"

#include <iterator>
#include <utility>

ZEF_IMPLEMENT_CLASS(XFlattenAction, XAction)

namespace {
// Every class without a row of its own is left as it is, and nothing below it is walked.
const XActionMethodRow kFlattenRows[] = {
    {XContainer::sClassInfo.Guid, &XFlattenAction::FlattenNothing, kActionModeInherit, 0},
    {&XInteriorNode::kClassGuid, &XFlattenAction::FlattenInterior, kActionModeExact, 0},
    {&XBinSelector::kClassGuid, &XFlattenAction::FlattenBinGroup, kActionModeExact, 0},
    {&XBinModifier::kClassGuid, &XFlattenAction::FlattenBinGroup, kActionModeExact, 0},
    {&XPlatformSelector::kClassGuid, &XFlattenAction::FlattenBinGroup, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XFlattenAction::FlattenGroup, kActionModeExact, 0},
    {&XShape::kClassGuid, &XFlattenAction::FlattenShape, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};

// A core of a node marked this way (or of its group) stays where it is (animation binds it).
constexpr uint8_t kKeepCoreMark = 0x08;
// Serves both for a core's own matrix and for the accumulated one, so small rounding left by
// composing matrices does not cause a bake.
constexpr float kIdentityTolerance = 0.00001f;

XFlattenAction* FlattenActionSelf(XAction* action)
{
    return static_cast<XFlattenAction*>(action);
}

// Compares the class itself, so a derived class does not match: it may behave in ways the
// flattening does not know.
bool IsExactly(const XContainer* container, const ZefClass& cls)
{
    return const_cast<XContainer*>(container)->GetClass() == &cls;
}

// Cores whose matrix can be baked, their matrix brought up to date first.
bool IsMatrixCore(XCore* core)
{
    // FlattenNode casts each core accepted here to XMatrix and reads m_Matrix, so a class added to
    // this function must derive from XMatrix.
    if (IsExactly(core, XMatrix::sClass))
        return true;
    if (IsExactly(core, XTransform::sClass)) {
        if (ZefIsModified(core))
            static_cast<XTransform*>(core)->UpdateMatrix();
        return true;
    }
    if (IsExactly(core, XPivotTransform::sClass)) {
        if (ZefIsModified(core))
            static_cast<XPivotTransform*>(core)->UpdateMatrix();
        return true;
    }
    if (IsExactly(core, XJointTransform::sClass)) {
        if (ZefIsModified(core))
            static_cast<XJointTransform*>(core)->UpdateMatrix();
        return true;
    }
    return false;
}

// Cores that do not depend on where their children are: a matrix may be baked through them.
bool IsTransparentCore(const XCore* core)
{
    // A core that is neither in this list nor a matrix core blocks baking from above, because its
    // result could change if its children moved.
    for (const ZefClass* cls : {&XCore::sClass, &XSwitch::sClass, &XDetail::sClass, &XDetailSwitch::sClass,
                                &XTraversalMask::sClass, &XChildSelector::sClass, &XLightScope::sClass})
        if (IsExactly(core, *cls))
            return true;
    return false;
}

bool IsKeptCore(const XGroup* group)
{
    // The group must have a core; callers test that first.
    return ((group->GetInternalFlags() | group->m_Core->GetInternalFlags()) & kKeepCoreMark) != 0;
}

// The interior nodes the walk knows: plain interior nodes, groups and the bin groups.
bool IsWalkedInterior(const XNode* node)
{
    // Keep this list in step with the rows that lead to FlattenNode. A class listed only here
    // would be promised as absorbing a matrix that the walk then never carries through it.
    for (const ZefClass* cls : {&XInteriorNode::sClass, &XGroup::sClass, &XBinSelector::sClass, &XBinModifier::sClass,
                                &XPlatformSelector::sClass})
        if (IsExactly(node, *cls))
            return true;
    return false;
}

bool IsPlainCoordinates(const XContainer* set)
{
    // A missing set counts as plain, since there is nothing in it to transform.
    return set == nullptr || IsExactly(set, XCoord3fSet::sClass);
}

bool IsPlainNormals(const XContainer* set)
{
    return set == nullptr || IsExactly(set, XNormal3fSet::sClass);
}

// Replaces the node's children by these.
ZefResult SetChildren(XInteriorNode* node, std::vector<ZefPtr<XNode>>& children)
{
    // The old children are removed first, and the references in the vector keep alive those that
    // are to be inserted again. If the removal fails, nothing is inserted.
    MFieldBlock** slot = node->m_Children.GetSlot();
    ZefResult r = MField::RemoveRange(slot, 0, (*slot)->GetCount());
    std::vector<ZefObjectBase*> objects;
    for (const ZefPtr<XNode>& child : children)
        objects.push_back(child.Get());
    if (ZefSucceeded(r))
        r = MField::InsertRefs(slot, objects.data(), 0, uint32_t(objects.size()));
    return r;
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
    // The new reference is taken before the old one is released, so setting the same target again
    // is harmless.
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
    // The base class is named explicitly because the override below would split the work again.
    return XAction::Apply(root);
}

ZefResult XFlattenAction::Apply(XContainer* root)
{
    // With only one of the two bits set, or neither, a single walk is enough.
    if ((m_mode & (kDissolveNodes | kBakeMatrices)) != (kDissolveNodes | kBakeMatrices))
        return RunOnce(root);
    const uint32_t mode = m_mode;
    // Baking goes first because it empties groups of their cores, and only a coreless node can
    // dissolve. A group holding just a translation loses its core in this walk and itself in the
    // next.
    m_mode = mode & ~kDissolveNodes;
    ZefResult result = RunOnce(root);
    if (ZefSucceeded(result)) {
        m_mode = mode & ~kBakeMatrices;
        result = RunOnce(root);
    }
    // The caller's mode comes back even when a walk failed.
    m_mode = mode;
    return result;
}

ZefResult XFlattenAction::PreApply(XContainer*)
{
    // All state starts afresh for each walk. The answers in m_absorbs are keyed by node, and the
    // first of two walks may have changed the graph under them.
    SetCurrentMatrix(XMatrix43::Identity);
    m_atRoot = true;
    m_visits = 0;
    m_tooLargeReported = false;
    m_collections.clear();
    m_replacement.Reset();
    m_dissolved = false;
    m_absorbs.clear();
    m_baked.clear();
    m_clone = ZefPtr<XCloneAction>(static_cast<XCloneAction*>(XCloneAction::sClass.CreateInstance()));
    if (m_clone.Get() == nullptr)
        return E_OUTOFMEMORY;
    // A fresh clone action takes any mode.
    (void)m_clone->SetCloneMode(XCloneAction::kCloneRoot);
    return S_OK;
}

ZefResult XFlattenAction::PostApply(XContainer*)
{
    // These containers hold references to nodes and baked sets, which should not live on after the
    // walk.
    m_collections.clear();
    m_replacement.Reset();
    m_absorbs.clear();
    m_baked.clear();
    return S_OK;
}

void XFlattenAction::SetCurrentMatrix(const XMatrix43& matrix)
{
    // Set m_matrix only through this method, or m_normalMatrix falls out of step with it. For a
    // scale of (2,1,1) the normal matrix scales by (0.5,1,1): normal (1,1,0) becomes (0.5,1,0),
    // still perpendicular to the surface direction (1,-1,0), which becomes (2,-1,0).
    m_matrix = matrix;
    // Normals go through the transpose of the inverse of the rotation and scale part.
    XMatrix3 inverse;
    // A matrix that flattens space has no inverse; normals then pass unchanged.
    if (ZefFailed(inverse.Inverse(matrix.R)))
        inverse = XMatrix3::Identity;
    m_normalMatrix.R.TransposeOf(inverse);
    // Normals are directions, but they go through TransformPoint, so the translation must be zero.
    m_normalMatrix.T = XVector3{0, 0, 0};
}

bool XFlattenAction::MatrixIsIdentity() const
{
    return XMatrix43::IsEqual(m_matrix, XMatrix43::Identity, kIdentityTolerance);
}

ZefPtr<XContainer> XFlattenAction::CopyOf(XContainer* container)
{
    // Getting the same object back counts as failure, because callers go on to edit the copy and
    // would alter the original. They report the null as E_OUTOFMEMORY.
    if (ZefFailed(m_clone->Apply(container)) || m_clone->GetResult() == container)
        return ZefPtr<XContainer>();
    return ZefPtr<XContainer>(m_clone->GetResult());
}

bool XFlattenAction::IsKeptNamed(const XNode* node) const
{
    // An empty name counts as no name.
    return (m_mode & kKeepNamedNodes) != 0 && node->m_Name.GetText()[0] != '\0';
}

bool XFlattenAction::ChildrenAbsorb(XInteriorNode* node, uint32_t depth)
{
    // One child that cannot take the matrix is enough to refuse, since the core above either goes
    // for all children or stays. A node without children absorbs.
    for (uint32_t i = 0; i < node->GetChildCount(); ++i)
        if (!Absorbs(node->GetChild(i), depth + 1))
            return false;
    return true;
}

bool XFlattenAction::Absorbs(XNode* node, uint32_t depth)
{
    // An empty child slot has nothing to move and does not stand in the way.
    if (node == nullptr)
        return true;
    // A graph too deep (or looping back) takes nothing; the walk itself reports it.
    if (depth > kMaxNesting)
        return false;
    // The stored answer is 0 while a node is being worked out, 1 for yes and -1 for no. A node
    // that contains itself finds its own 0 and gets no, which ends the recursion. A node shared by
    // several parents is normally worked out only once.
    const auto [at, added] = m_absorbs.emplace(node, int8_t(0));
    if (!added)
        return at->second > 0; // known, or being answered further up (a loop)
    bool absorbs = false;
    if (IsExactly(node, XShape::sClass)) {
        XContainer* geometry = static_cast<XShape*>(node)->m_Geometry;
        // A shape without geometry takes any matrix, as nothing in it would move. Geometry that is
        // not an XGeoSet refuses.
        if (geometry == nullptr) {
            absorbs = true;
        } else if (geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass)) {
            auto* set = static_cast<XGeoSet*>(geometry);
            absorbs = IsPlainCoordinates(set->m_CoordSet) && IsPlainNormals(set->m_NormalSet);
        }
    } else if (IsWalkedInterior(node) && !IsKeptNamed(node)) {
        absorbs = true;
        if (node->GetClass()->IsDerivedFrom(&XGroup::sClass)) {
            auto* group = static_cast<XGroup*>(node);
            // A matrix core below is no obstacle, because it can be composed with the one coming
            // down. A group without a core depends on its children alone.
            if (group->m_Core != nullptr)
                absorbs = !IsKeptCore(group) && (IsMatrixCore(group->m_Core) || IsTransparentCore(group->m_Core));
        }
        absorbs = absorbs && ChildrenAbsorb(static_cast<XInteriorNode*>(node), depth);
    }
    m_absorbs[node] = absorbs ? 1 : -1;
    return absorbs;
}

ZefResult XFlattenAction::ProcessChildren(XInteriorNode* node, bool collect, std::vector<ZefPtr<XNode>>* kept,
                                          bool* changed)
{
    // Stops a graph that is nested too deeply or loops back.
    if (!EnterLevel())
        return E_FAIL;
    // The children are held for the walk.
    MFieldBlock* block = node->m_Children.GetBlock();
    // The reference keeps the block, and so the pointer into its elements, valid while handlers
    // run.
    block->AddRef();
    const uint32_t count = block->GetCount();
    XNode* const* children = reinterpret_cast<XNode* const*>(block->Elements());
    ZefResult result = S_OK;
    for (uint32_t k = 0; k < count; ++k) {
        XNode* child = children[k];
        if (child == nullptr) {
            // An empty slot of a node that stays is carried over, while one of a dissolving node
            // is dropped.
            if (!collect)
                kept->emplace_back();
            continue;
        }
        // Counts visits over the whole walk, so a shared node counts once for every path that
        // reaches it.
        if (++m_visits > kMaxVisits) {
            if (!m_tooLargeReported)
                ZefReportErrorF("XFlattenAction: the graph has more than %u nodes to visit; nothing flattened\n",
                                kMaxVisits);
            m_tooLargeReported = true;
            result = E_FAIL;
            break;
        }
        // Both answers are cleared before each dispatch, so a handler that leaves its child alone
        // need not set them and a sibling's answer cannot leak in.
        m_dissolved = false;
        m_replacement.Reset();
        result = Dispatch(child);
        if (ZefFailed(result))
            break;
        result = S_OK;
        ZefPtr<XNode> replacement = std::move(m_replacement);
        const bool dissolved = std::exchange(m_dissolved, false);
        if (collect) {
            // A dissolved child adds nothing itself: its children already went into this same
            // collection during the dispatch.
            if (!dissolved)
                m_collections.back().emplace_back(replacement.Get() != nullptr ? replacement.Get() : child);
        } else if (dissolved) {
            *changed = true;
        } else if (replacement.Get() != nullptr) {
            kept->push_back(std::move(replacement));
            *changed = true;
        } else {
            kept->emplace_back(child);
        }
    }
    block->Release();
    LeaveLevel();
    return result;
}

ZefResult XFlattenAction::Finish(XInteriorNode* node, std::vector<ZefPtr<XNode>>& kept, bool changed, bool dropCore,
                                 bool atRoot)
{
    // Without a change no replacement is made, so the parent keeps the original node and unchanged
    // parts of the graph remain shared.
    if (!changed && !dropCore)
        return S_OK;
    XInteriorNode* target = node;
    ZefPtr<XContainer> copy;
    if (!atRoot) {
        copy = CopyOf(node);
        if (copy.Get() == nullptr)
            return E_OUTOFMEMORY;
        target = static_cast<XInteriorNode*>(copy.Get());
    }
    if (changed)
        if (const ZefResult r = SetChildren(target, kept); ZefFailed(r))
            return r;
    if (dropCore)
        static_cast<XGroup*>(target)->SetCore(nullptr);
    if (!atRoot)
        m_replacement = static_cast<XNode*>(copy.Get());
    return S_OK;
}

ZefResult XFlattenAction::FlattenNode(XInteriorNode* node, bool binGroup)
{
    // The first handler of a walk takes the root mark; nodes below find it cleared.
    const bool atRoot = std::exchange(m_atRoot, false);
    const bool dissolving = (m_mode & kDissolveNodes) != 0;
    XGroup* group = node->GetClass()->IsDerivedFrom(&XGroup::sClass) ? static_cast<XGroup*>(node) : nullptr;
    XCore* core = group != nullptr ? group->m_Core : nullptr;
    std::vector<ZefPtr<XNode>> kept;
    bool changed = false;

    // A nested interior node without a core dissolves into the enclosing collection.
    if (core == nullptr && !binGroup && !atRoot && dissolving && !m_collections.empty() && !IsKeptNamed(node)) {
        // The flag is set only after the children are done, because their handlers use the same
        // flag.
        const ZefResult r = ProcessChildren(node, true, &kept, &changed);
        m_dissolved = ZefSucceeded(r);
        return r;
    }

    const XMatrix43 saved = m_matrix;
    bool dropCore = false;
    if (core != nullptr && (m_mode & kBakeMatrices) != 0) {
        const bool stays = IsKeptCore(group) || IsKeptNamed(group);
        if (!stays && IsMatrixCore(core)) {
            const XMatrix43& matrix = static_cast<XMatrix*>(core)->m_Matrix;
            // Only the core is dropped here; m_matrix is left alone, so a matrix from further up
            // still reaches the children.
            if (XMatrix43::IsEqual(matrix, XMatrix43::Identity, kIdentityTolerance)) {
                dropCore = true;
            } else if (ChildrenAbsorb(group, 0)) {
                // The core's matrix joins the one already on its way down. A translation (0,2,0)
                // below a baked (5,0,0) gives (5,2,0), and both cores go.
                XMatrix43 local;
                local.Multiply(matrix, m_matrix);
                SetCurrentMatrix(local);
                dropCore = true;
            } else {
                // Something below needs the core: it stays, and baking starts again under it.
                SetCurrentMatrix(XMatrix43::Identity);
            }
        } else if (stays || !IsTransparentCore(core)) {
            // No matrix from above is lost by this: Absorbs refuses such a core, so no ancestor
            // has started a bake that would pass through it.
            SetCurrentMatrix(XMatrix43::Identity);
        }
    }

    // Coreless nodes below hand their children to the innermost collection, which is now this
    // node's. With children A, G, D, where G has no core and holds B and C, the result is A, D, B,
    // C.
    if (dissolving)
        m_collections.emplace_back();
    ZefResult result = ProcessChildren(node, false, &kept, &changed);
    if (dissolving) {
        // Dissolved nodes' children come after the owner's remaining children.
        std::vector<ZefPtr<XNode>> collected = std::move(m_collections.back());
        m_collections.pop_back();
        changed = changed || !collected.empty();
        for (ZefPtr<XNode>& n : collected)
            kept.push_back(std::move(n));
    }
    // Restored before the result is looked at, so siblings of this node see their parent's matrix.
    SetCurrentMatrix(saved);
    // Clears what the last child left behind, since Finish sets a replacement only when this node
    // changed.
    m_replacement.Reset();
    m_dissolved = false;
    if (ZefSucceeded(result))
        result = Finish(node, kept, changed, dropCore, atRoot);
    return result;
}

ZefResult XFlattenAction::Baked(XGeoSet* geometry, ZefPtr<XContainer>* out)
{
    // Absorbs makes the same test before a matrix is let down; here it guards the casts that
    // follow.
    if (!IsPlainCoordinates(geometry->m_CoordSet) || !IsPlainNormals(geometry->m_NormalSet)) {
        ZefReportError("XFlattenAction: coordinates or normals of another kind than three floats cannot be baked\n");
        return E_FAIL;
    }
    // The key is the geometry with the exact floats of the matrix. Shapes sharing geometry under
    // equal matrices therefore share one baked copy, and under different matrices each gets its
    // own.
    std::vector<float> key;
    for (const auto& row : m_matrix.R.m)
        key.insert(key.end(), std::begin(row), std::end(row));
    key.insert(key.end(), {m_matrix.T.x, m_matrix.T.y, m_matrix.T.z});
    // The entry is created empty and filled only at the end, so after a failure it still reads as
    // not made.
    ZefPtr<XContainer>& made = m_baked[{geometry, std::move(key)}];
    if (made.Get() == nullptr) {
        ZefPtr<XContainer> copy = CopyOf(geometry);
        if (copy.Get() == nullptr)
            return E_OUTOFMEMORY;
        auto* set = static_cast<XGeoSet*>(copy.Get());
        // Positions are changed in a clone, because the original set may serve other geometry or
        // the same geometry under another matrix. A null edit pointer is accepted for a set of
        // zero elements.
        if (geometry->m_CoordSet != nullptr) {
            ZefPtr<XCoord3fSet> baked(static_cast<XCoord3fSet*>(XContainer::Clone(geometry->m_CoordSet)));
            const uint32_t count = baked.Get() != nullptr ? baked->m_Coord.GetCount() : 0;
            XVector3* coords = baked.Get() != nullptr ? baked->m_Coord.Edit(count) : nullptr;
            if (coords == nullptr && (baked.Get() == nullptr || count != 0))
                return E_OUTOFMEMORY;
            for (uint32_t i = 0; i < count; ++i)
                coords[i].TransformPoint(coords[i], m_matrix);
            set->SetCoordSet(baked.Get());
        }
        if (geometry->m_NormalSet != nullptr) {
            ZefPtr<XNormal3fSet> baked(static_cast<XNormal3fSet*>(XContainer::Clone(geometry->m_NormalSet)));
            const uint32_t count = baked.Get() != nullptr ? baked->m_Normal.GetCount() : 0;
            XVector3* normals = baked.Get() != nullptr ? baked->m_Normal.Edit(count) : nullptr;
            if (normals == nullptr && (baked.Get() == nullptr || count != 0))
                return E_OUTOFMEMORY;
            for (uint32_t i = 0; i < count; ++i)
                normals[i].TransformPoint(normals[i], m_normalMatrix);
            set->SetNormalSet(baked.Get());
        }
        made = copy;
    }
    *out = made;
    return S_OK;
}

ZefResult XFlattenAction::FlattenNothing(XAction* action, XContainer*)
{
    XFlattenAction* flatten = FlattenActionSelf(action);
    // Needed when the root itself is of such a class. With no replacement set, the parent keeps
    // the node.
    flatten->m_atRoot = false;
    flatten->m_replacement.Reset();
    return S_OK;
}

ZefResult XFlattenAction::FlattenInterior(XAction* action, XContainer* node)
{
    return FlattenActionSelf(action)->FlattenNode(static_cast<XInteriorNode*>(node), false);
}

ZefResult XFlattenAction::FlattenBinGroup(XAction* action, XContainer* node)
{
    // The flag keeps the node from dissolving even without a core, so what its class does for its
    // children stays in force.
    return FlattenActionSelf(action)->FlattenNode(static_cast<XInteriorNode*>(node), true);
}

ZefResult XFlattenAction::FlattenGroup(XAction* action, XContainer* node)
{
    return FlattenActionSelf(action)->FlattenNode(static_cast<XInteriorNode*>(node), false);
}

ZefResult XFlattenAction::FlattenShape(XAction* action, XContainer* container)
{
    XFlattenAction* flatten = FlattenActionSelf(action);
    auto* shape = static_cast<XShape*>(container);
    const bool atRoot = std::exchange(flatten->m_atRoot, false);
    flatten->m_replacement.Reset();
    XContainer* geometry = shape->m_Geometry;
    // Returning without a replacement leaves the shape as it is. The null test must come before
    // the class test, which calls into the geometry.
    if ((flatten->m_mode & kBakeMatrices) == 0 || flatten->MatrixIsIdentity() || geometry == nullptr ||
        !geometry->GetClass()->IsDerivedFrom(&XGeoSet::sClass))
        return S_OK;
    ZefPtr<XContainer> baked;
    if (const ZefResult r = flatten->Baked(static_cast<XGeoSet*>(geometry), &baked); ZefFailed(r))
        return r;
    if (atRoot) {
        shape->SetGeometry(baked.Get());
        return S_OK;
    }
    // A shape reached through two groups moved by (1,0,0) and (4,0,0) gets one copy per path, each
    // with its own baked geometry, and the original stays unchanged.
    ZefPtr<XContainer> copy = flatten->CopyOf(shape);
    if (copy.Get() == nullptr)
        return E_OUTOFMEMORY;
    static_cast<XShape*>(copy.Get())->SetGeometry(baked.Get());
    flatten->m_replacement = static_cast<XNode*>(copy.Get());
    return S_OK;
}
