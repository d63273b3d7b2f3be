// The default traversal: the root action's method table (XAction_Methods). Every action
// inherits these handlers unless its class names its own; the transform rows are strong, so
// every action brings a transform's matrix up to date before it uses it. The rows for shaders,
// texture stages, geometry sets, references and container selectors are filed with those
// classes (ZEF_ACTION_MORE_METHODS under XAction).
#include "engine/scene/actions/XAction.h"
#include "engine/scene/display/XDisplayList.h"
#include "engine/scene/graph/XBinModifier.h"
#include "engine/scene/graph/XBinSelector.h"
#include "engine/scene/graph/XDetail.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XJointTransform.h"
#include "engine/scene/graph/XPivotTransform.h"
#include "engine/scene/graph/XPlatformSelector.h"
#include "engine/scene/graph/XShape.h"
#include "engine/scene/graph/XSkin.h"
#include "engine/scene/graph/XSwitch.h"
#include "engine/scene/graph/XTransform.h"
#include "engine/scene/graph/XTraversalMask.h"
#include "engine/scene/graph/XViewPlaneAlignTransform.h"

namespace {
// One level of the walk; false (and the walk stops) when the graph is nested too deep.
class Level
{
public:
    explicit Level(XAction* action) : m_action(action), m_entered(action->EnterLevel()) {}
    ~Level()
    {
        if (m_entered)
            m_action->LeaveLevel();
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;
    bool Entered() const { return m_entered; }

private:
    XAction* m_action;
    bool m_entered;
};

// Visits the children of an interior node in order, stopping at the first failure. The child
// array is held for the walk, so a handler that edits the list gets a copy of its own.
ZefResult VisitChildren(XAction* action, XInteriorNode* node)
{
    Level level(action);
    if (!level.Entered())
        return E_FAIL;
    MFieldBlock* block = node->m_Children.GetBlock();
    block->AddRef();
    const uint32_t count = block->GetCount();
    XNode* const* children = reinterpret_cast<XNode* const*>(block->Elements());
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        result = action->Dispatch(children[i]);
        if (ZefFailed(result))
            break;
        result = S_OK;
    }
    block->Release();
    return result;
}

// Precedence 1 rows serve their class and its subclasses; the strong (precedence 2) transform
// rows survive the weaker rows of every derived action.
const XActionMethodRow kXActionRows[] = {
    {&XInteriorNode::kClassGuid, &XAction::TraverseChildren, kActionModeExact, 0},
    {&XGroup::kClassGuid, &XAction::ApplyToGroup, kActionModeExact, 0},
    {&XCore::kClassGuid, &XAction::TraverseCurrentGroup, kActionModeExact, 0},
    {&XSwitch::kClassGuid, &XAction::TraverseCurrentGroup, kActionModeExact, 0},
    {&XDetail::kClassGuid, &XAction::ApplyToDetail, kActionModeExact, 0},
    {&XTraversalMask::kClassGuid, &XAction::ApplyToTraversalMask, kActionModeExact, 0},
    {&XShape::kClassGuid, &XAction::ApplyToShape, kActionModeExact, 0},
    {&XSkin::kClassGuid, &XAction::ApplyToSkin, kActionModeExact, 0},
    {&XDisplayList::kClassGuid, &XAction::ApplyToDisplayList, kActionModeExact, 0},
    {&XBinSelector::kClassGuid, &XAction::ApplyToBinGroup, kActionModeExact, 0},
    {&XBinModifier::kClassGuid, &XAction::ApplyToBinGroup, kActionModeExact, 0},
    {&XPlatformSelector::kClassGuid, &XAction::ApplyToPlatformSelector, kActionModeExact, 0},
    {&XTransform::kClassGuid, &XAction::ApplyToTransform, kActionModeStrong, 0},
    {&XPivotTransform::kClassGuid, &XAction::ApplyToPivotTransform, kActionModeStrong, 0},
    {&XJointTransform::kClassGuid, &XAction::ApplyToJointTransform, kActionModeStrong, 0},
    {&XViewPlaneAlignTransform::kClassGuid, &XAction::ApplyToTransform, kActionModeStrong, 0},
    {nullptr, nullptr, 0, 0},
};
} // namespace

ZEF_ACTION_METHODS(XAction, kXActionRows)

const XActionMethodTable& XActionDefaultMethods()
{
    return XAction_Methods;
}

ZefResult XAction::TraverseChildren(XAction* action, XContainer* node)
{
    return VisitChildren(action, static_cast<XInteriorNode*>(node));
}

ZefResult XAction::ApplyToGroup(XAction* action, XContainer* node)
{
    auto* group = static_cast<XGroup*>(node);
    if (group->m_Core == nullptr)
        return VisitChildren(action, group);
    // The core's handler walks the current group's children; nested groups put the outer
    // group back when they are done.
    Level level(action);
    if (!level.Entered())
        return E_FAIL;
    XGroup* outer = action->GetCurrentGroup();
    action->SetCurrentGroup(group);
    ZefResult result = action->Dispatch(group->m_Core);
    action->SetCurrentGroup(outer);
    return result;
}

ZefResult XAction::TraverseCurrentGroup(XAction* action, XContainer*)
{
    XGroup* group = action->GetCurrentGroup();
    return group != nullptr ? VisitChildren(action, group) : S_OK;
}

ZefResult XAction::VisitCurrentGroupChild(uint32_t index)
{
    XGroup* group = GetCurrentGroup();
    if (group == nullptr || index >= group->GetChildCount())
        return S_OK;
    return Dispatch(group->GetChild(index));
}

ZefResult XAction::ApplyToDetail(XAction* action, XContainer* core)
{
    XGroup* group = action->GetCurrentGroup();
    uint32_t index = 0;
    if (group == nullptr ||
        !XDetail::SelectChild(static_cast<XDetail*>(core)->m_Detail, group->GetChildCount(), &index))
        return S_OK;
    return action->VisitCurrentGroupChild(index);
}

ZefResult XAction::ApplyToTraversalMask(XAction* action, XContainer* core)
{
    if ((action->GetFlags() & static_cast<XTraversalMask*>(core)->m_Mask) == 0)
        return S_OK;
    return TraverseCurrentGroup(action, core);
}

ZefResult XAction::ApplyToShape(XAction* action, XContainer* node)
{
    auto* shape = static_cast<XShape*>(node);
    // A part's status does not end the walk here.
    if (shape->m_Shader != nullptr)
        (void)action->Dispatch(shape->m_Shader);
    if (shape->m_Geometry != nullptr)
        return action->Dispatch(shape->m_Geometry);
    return S_OK;
}

ZefResult XAction::ApplyToSkin(XAction* action, XContainer* node)
{
    auto* skin = static_cast<XSkin*>(node);
    Level level(action);
    if (!level.Entered())
        return E_FAIL;
    if (skin->m_Skeleton != nullptr) {
        ZefResult result = action->Dispatch(skin->m_Skeleton);
        if (ZefFailed(result))
            return result;
    }
    return action->DispatchAs(XInteriorNode::sClass, node);
}

ZefResult XAction::ApplyToDisplayList(XAction* action, XContainer* node)
{
    auto* list = static_cast<XDisplayList*>(node);
    Level level(action);
    if (!level.Entered())
        return E_FAIL;
    MFieldBlock* block = list->m_Children.GetBlock();
    block->AddRef();
    const uint32_t count = block->GetCount();
    const auto* entries = reinterpret_cast<const XDisplayListEntry*>(block->Elements());
    ZefResult result = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        result = action->Dispatch(entries[i].Container);
        if (ZefFailed(result))
            break;
        result = S_OK;
    }
    block->Release();
    return result;
}

ZefResult XAction::ApplyToBinGroup(XAction* action, XContainer* node)
{
    return action->DispatchAs(XGroup::sClass, node);
}

ZefResult XAction::ApplyToPlatformSelector(XAction* action, XContainer* node)
{
    if (!static_cast<XPlatformSelector*>(node)->IsForThisPlatform())
        return S_OK;
    return action->DispatchAs(XInteriorNode::sClass, node);
}

ZefResult XAction::ApplyToTransform(XAction* action, XContainer* core)
{
    auto* transform = static_cast<XTransform*>(core);
    if (ZefIsModified(transform))
        transform->UpdateMatrix();
    return action->DispatchAs(XMatrix::sClass, core);
}

ZefResult XAction::ApplyToPivotTransform(XAction* action, XContainer* core)
{
    auto* transform = static_cast<XPivotTransform*>(core);
    if (ZefIsModified(transform))
        transform->UpdateMatrix();
    return action->DispatchAs(XMatrix::sClass, core);
}

ZefResult XAction::ApplyToJointTransform(XAction* action, XContainer* core)
{
    auto* transform = static_cast<XJointTransform*>(core);
    if (ZefIsModified(transform))
        transform->UpdateMatrix();
    return action->DispatchAs(XMatrix::sClass, core);
}
