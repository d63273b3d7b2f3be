/*
 * Walks a graph depth first and takes out branches that hold nothing worth keeping. The handlers
 * pass their verdict upward through one shared flag, m_Keep: PruneChildren clears it, dispatches a
 * child and reads it back afterwards. A group with a core takes a detour, as VisitGroup dispatches
 * the core and VisitCore then prunes the children of the group remembered as current. Because the
 * flag is overwritten at each step, its value after a complete pass is the verdict for the node
 * where the walk began.
 */
#include "engine/resources/convert/XPruneAction.h"

#include "engine/resources/convert/ZefPreciousMark.h"
#include "engine/scene/graph/XCore.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XShape.h"

#include <vector>

ZEF_IMPLEMENT_CLASS(XPruneAction, XAction)

namespace {
const XActionMethodRow kRows[] = {
    {&XInteriorNode::kClassGuid, &XPruneAction::VisitInterior, kActionModeExact, 0},
    {&XContainer::kClassGuid, &XPruneAction::VisitOther, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XPruneAction::VisitGroup, kActionModeExact, 0},
    {&XShape::kClassGuid, &XPruneAction::VisitShape, kActionModeExact, 0},
    {&XCore::kClassGuid, &XPruneAction::VisitCore, kActionModeExact, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_METHODS(XPruneAction, kRows)

XPruneAction::~XPruneAction() = default;

ZefResult XPruneAction::Apply(XContainer* container)
{
    // The verdict for the root is read with GetKeep; the status only says whether the walk ended.
    const ZefResult result = XAction::Apply(container);
    return result == ZEF_E_STOPTRAVERSAL || ZefSucceeded(result) ? S_OK : result;
}

ZefResult XPruneAction::PreApply(XContainer*)
{
    m_Keep = false;
    // VisitCore takes a null group to mean that the core was applied by itself.
    m_currentGroup = nullptr;
    return S_OK;
}

ZefResult XPruneAction::SetUserObject(ZefObjectBase* object)
{
    m_UserObject = object;
    return S_OK;
}

ZefResult XPruneAction::SetKeep(bool keep)
{
    m_Keep = keep;
    return S_OK;
}

ZefResult XPruneAction::SetOptions(uint32_t, uint32_t, void*)
{
    return E_NOTIMPL;
}

ZefResult XPruneAction::PruneChildren(XInteriorNode* node)
{
    if (!EnterLevel())
        return E_FAIL;
    // The child array is held for the walk: a shared child may edit lists below this one.
    MFieldBlock* block = node->m_Children.GetBlock();
    block->AddRef();
    const uint32_t count = block->GetCount();
    XNode* const* children = reinterpret_cast<XNode* const*>(block->Elements());
    // Positions are collected first and removed after the walk, so the indices stay valid while
    // children are visited.
    std::vector<uint32_t> dropped;
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        // An empty slot holds nothing worth keeping.
        m_Keep = false;
        result = Dispatch(children[i]);
        // Breaking out, not returning, lets the block reference and the level be given back below;
        // this node's own list is then still unchanged.
        if (ZefFailed(result))
            break;
        if (!m_Keep)
            dropped.push_back(i);
    }
    block->Release();
    LeaveLevel();
    if (ZefFailed(result))
        return result;

    uint32_t removed = 0;
    // Each removal shifts the later children down by one. With 1 and 3 dropped, the calls remove
    // position 1 and then 3 - 1 = 2.
    for (uint32_t position : dropped) {
        if (ZefFailed(node->m_Children.Remove(position - removed)))
            return E_FAIL;
        ++removed;
    }
    // The flag still holds the last child's verdict here, so it must be set again for the node
    // itself.
    m_Keep = node->GetChildCount() != 0 || ZefIsPrecious(node);
    return S_OK;
}

ZefResult XPruneAction::VisitInterior(XAction* action, XContainer* node)
{
    return static_cast<XPruneAction*>(action)->PruneChildren(static_cast<XInteriorNode*>(node));
}

ZefResult XPruneAction::VisitGroup(XAction* action, XContainer* container)
{
    auto* self = static_cast<XPruneAction*>(action);
    auto* group = static_cast<XGroup*>(container);
    if (group->m_Core == nullptr)
        return self->PruneChildren(group);
    if (!self->EnterLevel())
        return E_FAIL;
    // Groups nest, so the outer group is put back even when the core's handler fails.
    XGroup* outer = self->GetCurrentGroup();
    self->SetCurrentGroup(group);
    const ZefResult result = self->Dispatch(group->m_Core);
    self->SetCurrentGroup(outer);
    self->LeaveLevel();
    return result;
}

ZefResult XPruneAction::VisitCore(XAction* action, XContainer* core)
{
    auto* self = static_cast<XPruneAction*>(action);
    XGroup* group = self->GetCurrentGroup();
    if (group == nullptr) {
        // A core applied on its own has no children to judge.
        self->m_Keep = true;
        return S_OK;
    }
    const ZefResult result = self->PruneChildren(group);
    if (ZefFailed(result))
        return result;
    // The mark can only raise the verdict; an unmarked core leaves the one from PruneChildren.
    if (ZefIsPrecious(core))
        self->m_Keep = true;
    return S_OK;
}

ZefResult XPruneAction::VisitShape(XAction* action, XContainer* shape)
{
    static_cast<XPruneAction*>(action)->m_Keep = static_cast<XShape*>(shape)->m_Geometry != nullptr;
    return S_OK;
}

ZefResult XPruneAction::VisitOther(XAction* action, XContainer*)
{
    static_cast<XPruneAction*>(action)->m_Keep = true;
    return S_OK;
}
