#pragma once
// A graphic entity: updated every frame, draws only from the graphics generator, never touches
// what the logic entities decide except through messages and data values.
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/XEntityClass.h"

class Entity : public BaseTask
{
    ZEF_DECLARE_CLASS(Entity, BaseTask, "{4a9c4cf0-f085-4fdc-a61f-29aeb82f48e8}", XEntityClass)
public:
    static uint32_t Random();
    static float RandomFloat();
};
