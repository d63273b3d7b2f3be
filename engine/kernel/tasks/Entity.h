#pragma once
// A graphic entity: updated every frame, draws only from the graphics generator, never touches
// what the logic entities decide except through messages and data values.
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/XEntityClass.h"

class Entity : public BaseTask
{
    ZEF_DECLARE_ENTITY(Entity)
public:
    static uint32_t Random();
    static float RandomFloat();
};
