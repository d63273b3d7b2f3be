#pragma once
// Looking through the camera built into a weapon's model (the bombers' and the saucer's
// "perspShape"): the camera manager is sent "Camera.FollowSceneCam" with that scene camera node and
// the model's root. A weapon graphic whose model has such a camera offers it as a
// WeaponSceneCameraSource, so the run's logic can ask for it by the graphic's task id
// (WeaponFollowSceneCamera). Main thread only.
#include "engine/kernel/tasks/TaskId.h"

class XGraphicalInstanceCore;

// The scene camera node the weapons' models carry.
inline constexpr const char kWeaponSceneCameraNode[] = "perspShape";

class WeaponSceneCameraSource
{
public:
    // The model whose camera is looked through, or null while there is none.
    virtual XGraphicalInstanceCore* GetSceneCameraModel() = 0;

protected:
    ~WeaponSceneCameraSource() = default;
};

// Broadcasts "Camera.FollowSceneCam" for the model's camera node (the node when it is a scene
// camera, else the first scene camera among its children); false (nothing sent) without a model,
// without the node or without a lens there.
bool WeaponBroadcastFollowSceneCam(XGraphicalInstanceCore* model);
