#pragma once
// What the utilities' pictures share: a model instance of a named mesh in the default scene bin
// (none without a display or without the mesh), its placement in one call, and the point the
// held weapon launches from as the weapon accessory last reported it. Graphics only.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/resources/instances/XGraphicalInstanceCore.h"
#include "engine/runtime/math/XVector3.h"
#include "engine/runtime/object/ZefPtr.h"

class BaseTask;

// A mesh instance of the resource, or none.
ZefPtr<XGraphicalInstanceCore> MakeUtilityMesh(const char* name);
// Places the instance (nothing for none).
void PlaceUtilityMesh(XGraphicalInstanceCore* mesh, const XVector3& position, const XVector3& rotation,
                      const XVector3& scale);
// The live task of the id, or null.
BaseTask* FindUtilityTask(TaskId task);
// Where the held weapon launches from; the fallback when nothing answers.
XVector3 UtilityLaunchPosition(const XVector3& fallback);
