/*
 * Copies the lens and placement of a camera node inside a model's graph to the world camera, once
 * per call of Step. Make checks the two objects and builds the follower; Step gathers the graph
 * under the root into the follower's own scene, looks up the node's world matrix there and hands
 * both to the world camera.
 */
#include "code/brantle/camera/SceneCameraFollower.h"

#include "engine/runtime/described/XContainer.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/scene/actions/XGatherSceneAction.h"
#include "engine/scene/display/XCamera.h"
#include "engine/scene/display/XScene.h"
#include "engine/scene/graph/XSceneCamera.h"

namespace {

// The object behind a message's pointer as a container, held; null for anything else.
ZefPtr<XContainer> SceneFollowerContainerOf(XUnknown* object)
{
    if (object == nullptr)
        return nullptr;
    void* asked = nullptr;
    if (ZefFailed(object->QueryInterface(XContainer::kIid, &asked)) || asked == nullptr)
        return nullptr;
    ZefPtr<XContainer> held(static_cast<XContainer*>(asked));
    (void)held->Release(); // the query's own reference; the holder keeps one
    return held;
}

} // namespace

SceneCameraFollower::SceneCameraFollower(XSceneCamera* cameraNode, XContainer* sceneRoot)
    : m_CameraNode(cameraNode), m_SceneRoot(sceneRoot), m_Scene(static_cast<XScene*>(XScene::sClass.CreateInstance()))
{
}

SceneCameraFollower::~SceneCameraFollower() = default;

SceneCameraFollower* SceneCameraFollower::Make(XUnknown* cameraNode, XUnknown* sceneRoot)
{
    ZefPtr<XContainer> node = SceneFollowerContainerOf(cameraNode);
    ZefPtr<XContainer> root = SceneFollowerContainerOf(sceneRoot);
    // The class check must come before the static_cast below, which checks nothing itself.
    if (!node || !root || !node->GetClass()->IsDerivedFrom(&XSceneCamera::sClass))
        return nullptr;
    return new SceneCameraFollower(static_cast<XSceneCamera*>(node.Get()), root.Get());
}

bool SceneCameraFollower::Step(XCamera* world)
{
    // The constructor cannot report a failed CreateInstance, so a missing scene shows up here.
    if (world == nullptr || !m_Scene)
        return false;
    ZefPtr<XGatherSceneAction> gather(static_cast<XGatherSceneAction*>(XGatherSceneAction::sClass.CreateInstance()));
    if (!gather || ZefFailed(gather->SetScene(m_Scene.Get())))
        return false;
    // Gathered afresh each frame: a node taken out of the graph must not keep its old place.
    m_Scene->Clear();
    if (ZefFailed(gather->Apply(m_SceneRoot.Get())))
        return false;
    // The node is looked up among the cameras just gathered. The world camera is written only in
    // the last statement, so a failure up to here leaves its pose alone.
    const XMatrix43* placement = nullptr;
    if (ZefFailed(m_Scene->GetWorldMatrix(XScene::kCameras, m_CameraNode.Get(), gather->GetRootValue(m_SceneRoot.Get()),
                                          &placement)))
        return false;
    return ZefSucceeded(world->SetFromSceneCamera(m_CameraNode.Get(), placement));
}
