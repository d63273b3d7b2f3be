#pragma once
// The task world a fuzz target of game logic keeps for its whole run: the task manager with the
// message vocabulary registered once and the relay. Each input's own tasks come and go, so an
// input costs what its tasks cost, not the vocabulary's registration.
#include "code/brantle/data/shared/ZNMessageCatalogue.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/XMessageRelayService.h"
#include "engine/runtime/object/ZefPtr.h"

#include <cstdlib>
#include <vector>

struct TaskWorld
{
    ZefPtr<TaskManager> Manager;
    ZefPtr<MessageRegistrationService> Registry;
    ZefPtr<BaseTask> Relay;
};

inline TaskWorld MakeTaskWorld()
{
    TaskWorld world;
    world.Manager = ZefPtr<TaskManager>(static_cast<TaskManager*>(TaskManager::sClass.CreateInstance()));
    if (!world.Manager || ZefFailed(world.Manager->Init()))
        std::abort();
    world.Registry = ZefPtr<MessageRegistrationService>(
        static_cast<MessageRegistrationService*>(MessageRegistrationService::sClass.CreateInstance()));
    world.Manager->AddTask(world.Registry.Get());
    (void)ZNRegisterMessageCatalogue(world.Registry.Get()); // every name is new here
    world.Relay = ZefPtr<BaseTask>(static_cast<BaseTask*>(XMessageRelayService::sClass.CreateInstance()));
    world.Manager->AddTask(world.Relay.Get());
    return world;
}

// Every task but the world's own goes, with its children, so the next input starts clean.
inline void RemoveInputTasks(const TaskWorld& world)
{
    TaskManager* manager = world.Manager.Get();
    std::vector<TaskId> made;
    for (TaskId id = manager->GetFirstChildTask(kRootTaskId); id != 0; id = manager->GetNextSiblingTask(id))
        if (id != world.Registry->GetTaskId() && id != world.Relay->GetTaskId())
            made.push_back(id);
    for (TaskId id : made)
        manager->RemoveTask(id);
    manager->ReleaseRemovedTasks();
}
