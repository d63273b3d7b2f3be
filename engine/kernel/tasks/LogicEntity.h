#pragma once
// A rule or physics object of the match. It runs only from the timed queue, in steps of the
// delay it returns (20 ms for the game's entities), and draws only from the logic generator.
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/XLogicEntityClass.h"

class LogicEntity : public BaseTask
{
    ZEF_DECLARE_CLASS(LogicEntity, BaseTask, "{732d1a3e-98f5-4209-be83-647398483a2d}", XLogicEntityClass)
public:
    static uint32_t Random();
    static float RandomFloat();
};
