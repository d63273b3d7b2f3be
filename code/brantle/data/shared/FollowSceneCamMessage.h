#pragma once
// "Camera.FollowSceneCam": a flying weapon (the alien abduction, the bombers) asks the camera
// manager to look through the camera of its animated mesh: the mesh's "perspShape" node and the
// node tree the scene is gathered from. The record holds no reference: the sender keeps the camera
// node alive while it broadcasts, and the receiver takes its own references.
#include "engine/kernel/tasks/TaskMessage.h"

class XUnknown;

class FollowSceneCamMessage : public TaskMessage
{
public:
    FollowSceneCamMessage(uint16_t id, XUnknown* cameraNode, XUnknown* sceneRoot)
        : TaskMessage(id), m_CameraNode(cameraNode), m_SceneRoot(sceneRoot)
    {
    }

    XUnknown* m_CameraNode;
    XUnknown* m_SceneRoot;
};
