#include "code/brantle/weapons/graphics/WeaponSceneCamera.h"

#include "code/brantle/data/shared/FollowSceneCamMessage.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/weapons/WeaponWorld.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/instances/XGraphicalInstance.h"
#include "engine/runtime/object/ZefPtr.h"
#include "engine/scene/actions/XSearchAction.h"
#include "engine/scene/graph/XGroup.h"
#include "engine/scene/graph/XInteriorNode.h"
#include "engine/scene/graph/XSceneCamera.h"

namespace {

// The node itself when it is the lens, else the first lens among its children (a model's camera
// node may be a placed group holding it); null without one.
XNode* WeaponSceneCameraAt(XNode* node)
{
    if (node == nullptr || node->GetClass()->IsDerivedFrom(&XSceneCamera::sClass))
        return node;
    if (!node->GetClass()->IsDerivedFrom(&XInteriorNode::sClass))
        return nullptr;
    auto* parent = static_cast<XInteriorNode*>(node);
    for (uint32_t i = 0; i < parent->GetChildCount(); ++i)
        if (XNode* child = parent->GetChild(i);
            child != nullptr && child->GetClass()->IsDerivedFrom(&XSceneCamera::sClass))
            return child;
    return nullptr;
}

} // namespace

bool WeaponBroadcastFollowSceneCam(XGraphicalInstanceCore* model)
{
    auto* instance = dynamic_cast<XGraphicalInstance*>(model);
    XGroup* root = instance != nullptr ? instance->GetRoot() : nullptr;
    if (root == nullptr)
        return false;
    ZefPtr<XSearchAction> search(static_cast<XSearchAction*>(XSearchAction::sClass.CreateInstance()));
    if (!search || ZefFailed(search->SetSearchName(kWeaponSceneCameraNode)) || search->Apply(root) != S_OK)
        return false;
    XNode* node = WeaponSceneCameraAt(search->GetFound());
    if (node == nullptr)
        return false;
    // The model holds the node while the camera manager takes its own references.
    static MessageNameHandle s_WeaponFollowSceneCam("Camera.FollowSceneCam", MessageNameHandle::kStatic);
    return ZNBroadcastMessage<FollowSceneCamMessage>(s_WeaponFollowSceneCam, static_cast<XUnknown*>(node),
                                                     static_cast<XUnknown*>(root));
}

namespace {

void WeaponSceneCameraOfGraphic(TaskId graphic)
{
    TaskManager* tasks = ZefGetTaskManager();
    auto* source = tasks != nullptr ? dynamic_cast<WeaponSceneCameraSource*>(tasks->GetTask(graphic)) : nullptr;
    if (source != nullptr)
        (void)WeaponBroadcastFollowSceneCam(source->GetSceneCameraModel()); // no camera: the view stays
}

[[maybe_unused]] const bool sWeaponSceneCameraInstalled =
    (SetWeaponSceneCameraFollower(&WeaponSceneCameraOfGraphic), true);

} // namespace
