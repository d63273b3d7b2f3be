// The world effects that messages start: an earthquake on "Earthquake.Start" (a level script's),
// and armour on "Armour.Collected" (an armour crate's). The effects themselves are weapon-library
// entities; the rule service owns them as world objects, so they last until they end or the match
// does.
#include "code/brantle/data/access/ZNDataValues.h"
#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/rules/GameLogicService.h"
#include "code/brantle/weapons/ArmourLogicEntity.h"
#include "code/brantle/weapons/WeaponMessages.h"
#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <algorithm>

namespace {

MessageNameHandle sWorldEffectsEarthquakeEnd("Earthquake.End", MessageNameHandle::kStatic);

} // namespace

void GameLogicService::OnEarthquakeStart(TaskMessage*)
{
    const TaskManager* tasks = ZefGetTaskManager();
    if (m_idEarthquake != kNoTask && tasks != nullptr && tasks->GetTask(m_idEarthquake) != nullptr)
        return; // one earthquake at a time
    const BaseTask* quake = AddWorldObjectByClassName("EarthquakeEffectEntity");
    m_idEarthquake = quake != nullptr && tasks != nullptr && tasks->GetTask(quake->GetTaskId()) == quake
                         ? quake->GetTaskId()
                         : kNoTask;
    if (m_idEarthquake == kNoTask)
        return;
    // It shakes as long as the camera does; the turn waits for it, so it always ends, whether or
    // not the script sends the end itself. An end still pending from an earlier quake that the
    // script ended early would cut this one short: it is dropped.
    int32_t length = 0;
    (void)ZNGetDataInt("Earthquake.Length", &length); // absent: ends at the next relay round
    CancelRelayedWeaponMessage(m_EarthquakeEndRelay);
    m_EarthquakeEndRelay = RelayWeaponMessage(sWorldEffectsEarthquakeEnd, WeaponNow() + uint32_t(std::max(length, 0)));
    if (m_EarthquakeEndRelay == 0)
        (void)ZNBroadcastMessage<TaskMessage>(sWorldEffectsEarthquakeEnd); // no relay: no quake without end
}

void GameLogicService::OnArmourCollected(TaskMessage* message)
{
    const auto* slot = ZefMessageAs<IntMessage>(message);
    if (slot == nullptr)
        return;                                           // a record of another kind names no Grib
    (void)ArmourLogicEntity::FitToGrib(slot->GetValue()); // none for a Grib that has armour or is gone
}
