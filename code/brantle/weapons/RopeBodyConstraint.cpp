/*
 * Looks the rope task up by id on each call, so the body holds no pointer that could outlive a
 * removed rope.
 */
#include "code/brantle/weapons/RopeBodyConstraint.h"

#include "engine/kernel/tasks/TaskManager.h"

bool ConstrainOnRope(TaskId rope, XVector3* position, XVector3* velocity, uint32_t state[3])
{
    const TaskManager* tasks = ZefGetTaskManager();
    auto* hold =
        dynamic_cast<RopeBodyConstraint*>(tasks != nullptr && rope != kNoTask ? tasks->GetTask(rope) : nullptr);
    if (hold == nullptr)
        return false;
    hold->ConstrainBody(position, velocity, state);
    return true;
}
