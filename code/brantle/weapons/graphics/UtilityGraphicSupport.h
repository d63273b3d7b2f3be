#pragma once
// What the utilities' pictures share: a model instance of a named mesh in the default scene bin
// (none without a display or without the mesh), its placement in one call, and the point the
// held weapon launches from as the weapon accessory last reported it. Graphics only.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

class BaseTask;

// A mesh instance of the resource, or none.
ZefPtr<XGraphicalInstanceCore> MakeUtilityMesh(const char* name);
// An empty marker ("NULL", a bare transform) to hang on a model's node; none while the game has
// no such resource.
ZefPtr<XGraphicalInstanceCore> MakeNullMarker();
// Places the instance (nothing for none).
void PlaceUtilityMesh(XGraphicalInstanceCore* mesh, const XVector3& position, const XVector3& rotation,
                      const XVector3& scale);
// The live task of the id, or null.
BaseTask* FindUtilityTask(TaskId task);
// Where the held weapon launches from; the fallback when nothing answers.
XVector3 UtilityLaunchPosition(const XVector3& fallback);

// A spawn rule's body for a picture that is a child of its object: true when the task is of the
// logic class (its picture made, or none without room), false to leave it to the next rule. The
// picture class takes the object's task id with SetLogicTask.
template <class Logic, class Graphic> bool SpawnChildGraphic(BaseTask* logic)
{
    auto* object = dynamic_cast<Logic*>(logic);
    TaskManager* tasks = ZefGetTaskManager();
    if (object == nullptr)
        return false;
    if (tasks == nullptr)
        return true;
    ZefPtr<Graphic> graphic(static_cast<Graphic*>(Graphic::sClass.CreateInstance()));
    graphic->SetLogicTask(object->GetTaskId());
    (void)tasks->AddTask(graphic.Get(), object->GetTaskId()); // no room: the object works undrawn
    return true;
}
