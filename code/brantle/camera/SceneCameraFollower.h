#pragma once
// Looks through the camera of an animated model (a bomber's, the saucer's): once per frame the
// model's graph is gathered and the world camera takes the lens and placement of the model's
// scene camera node. It holds the node and the graph's root for as long as it follows, so a model
// let go meanwhile stays whole until the follower ends. Main thread only.
#include "engine/runtime/object/ZefPtr.h"

class XCamera;
class XContainer;
class XScene;
class XSceneCamera;
class XUnknown;

class SceneCameraFollower
{
public:
    SceneCameraFollower(XSceneCamera* cameraNode, XContainer* sceneRoot);
    ~SceneCameraFollower();

    // The follower of a message's two values; null when the first is not a scene camera or the
    // second is missing.
    static SceneCameraFollower* Make(XUnknown* cameraNode, XUnknown* sceneRoot);

    // Places the world camera on the scene camera; false (the camera as it was) when the graph
    // could not be gathered or the node is no longer under the root.
    bool Step(XCamera* world);

    XSceneCamera* GetCameraNode() const { return m_CameraNode.Get(); }
    XContainer* GetSceneRoot() const { return m_SceneRoot.Get(); }

private:
    ZefPtr<XSceneCamera> m_CameraNode;
    ZefPtr<XContainer> m_SceneRoot;
    ZefPtr<XScene> m_Scene;
};
