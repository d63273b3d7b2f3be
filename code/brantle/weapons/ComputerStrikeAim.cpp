/*
 * Copies the computer's chosen aim into the values the airstrike reads, then announces completion
 * and hands the same aim back through the two pointers. The values are written before the
 * broadcast, so a listener that reads them on hearing it finds the new aim.
 */
#include "code/brantle/weapons/ComputerStrikeAim.h"

#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/TaskMessage.h"

void HandComputerStrikeAim(XVector3* point, XVector3* direction)
{
    // These defaults are what gets published when a read finds nothing.
    XVector3 at{0.0f, 0.0f, 0.0f};
    XVector3 along{1.0f, 0.0f, 0.0f};
    (void)ZNGetDataVector("AIStrike.TargetPoint", &at); // none: the origin
    (void)ZNGetDataVector("AIStrike.Direction", &along);
    // Data without these values has no airstrike to aim.
    (void)ZNSetDataVector("Airstrike.TargetPoint", at);
    (void)ZNSetDataVector("Payload.Target", at);
    (void)ZNSetDataVector("Airstrike.Direction", along);
    (void)ZNSetDataInt("Airstrike.HasTarget", 1);
    (void)ZNSetDataInt("Airstrike.WaterTarget", 0);
    (void)ZNSetDataInt("AIStrike.SeekTarget", 0);
    static MessageNameHandle s_Completed("AI.GribCommandCompleted", MessageNameHandle::kStatic);
    (void)ZNBroadcastMessage<IntMessage>(s_Completed, 13); // nobody to tell without the registry
    // Either pointer may be null when a caller needs only the published values.
    if (point != nullptr)
        *point = at;
    if (direction != nullptr)
        *direction = along;
}
