/*
 * Turns a request to open or close an input group into one broadcast message, and reads the weapon
 * manager's utility-fire flag for the cameras.
 */
#include "code/brantle/camera/CameraInputGroups.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/weapons/LogicalWeaponManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <cstdint>

void SetCameraInputGroup(const char* group, bool open)
{
    // Both handles are built once, on the first call.
    static MessageNameHandle s_Enable("Input.EnableGroup", MessageNameHandle::kStatic);
    static MessageNameHandle s_Disable("Input.DisableGroup", MessageNameHandle::kStatic);
    // The name is a literal of the caller: it outlives the broadcast.
    (void)ZNBroadcastMessage<PointerMessage>(open ? s_Enable : s_Disable, reinterpret_cast<uintptr_t>(group));
}

bool IsCameraUtilityFireMode()
{
    return g_bUtilityFireActive != 0;
}
