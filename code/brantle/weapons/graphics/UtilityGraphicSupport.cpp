/*
 * Helps the utilities' pictures to create instances, place them, look up tasks and ask for the
 * launch point. Failure comes back as an empty pointer, null or the caller's fallback, so a
 * picture can carry on undrawn.
 */
#include "code/brantle/weapons/graphics/UtilityGraphicSupport.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/resources/instances/ZefGraphicalResourceLimits.h"
#include "engine/resources/manager/XGraphicalResourceManager.h"

namespace {
MessageNameHandle sUtilityGetLaunchPosition("Weapon.GetLaunchPosition", MessageNameHandle::kStatic);
} // namespace

// The kind is checked before creating, so a mesh that happens to be called "NULL" is not taken for
// a marker.
ZefPtr<XGraphicalInstanceCore> MakeNullMarker()
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor = manager != nullptr ? manager->FindResource("NULL") : nullptr;
    ZefPtr<XGraphicalInstanceCore> marker;
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindNull ||
        ZefFailed(manager->CreateInstance("NULL", marker.Put(), kDefaultSceneBin, false)))
        return ZefPtr<XGraphicalInstanceCore>();
    return marker;
}

// The kind is checked on the descriptor and again on the new instance, because callers cast the
// result to XMeshInstance without a further test.
ZefPtr<XGraphicalInstanceCore> MakeUtilityMesh(const char* name)
{
    XGraphicalResourceManager* manager = ZefGetExistingGraphicalResourceManager();
    XResourceDescriptor* descriptor = manager != nullptr && name != nullptr ? manager->FindResource(name) : nullptr;
    ZefPtr<XGraphicalInstanceCore> mesh;
    if (descriptor == nullptr || descriptor->GetKind() != kResourceKindMesh ||
        ZefFailed(manager->CreateInstance(name, mesh.Put(), kDefaultSceneBin, false)) || !mesh ||
        mesh->GetKind() != kResourceKindMesh)
        return ZefPtr<XGraphicalInstanceCore>();
    return mesh;
}

void PlaceUtilityMesh(XGraphicalInstanceCore* mesh, const XVector3& position, const XVector3& rotation,
                      const XVector3& scale)
{
    if (mesh == nullptr)
        return;
    (void)mesh->SetPosition(position.x, position.y, position.z, false); // a live instance takes all three
    (void)mesh->SetRotation(rotation.x, rotation.y, rotation.z, false);
    (void)mesh->SetScale(scale.x, scale.y, scale.z, false);
}

BaseTask* FindUtilityTask(TaskId task)
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr && task != kNoTask ? tasks->GetTask(task) : nullptr;
}

// The answer arrives through the "Weapon.GraphicalLaunchLocation" value rather than in the
// message, so the broadcast has to go out before the value is read.
XVector3 UtilityLaunchPosition(const XVector3& fallback)
{
    (void)ZNBroadcastMessage<TaskMessage>(sUtilityGetLaunchPosition); // the weapon accessory answers it
    XVector3 position = fallback;
    // Setting the fallback again makes the result independent of what a failed read did to the
    // position.
    if (ZefFailed(ZNGetDataVector("Weapon.GraphicalLaunchLocation", &position)))
        position = fallback;
    return position;
}
