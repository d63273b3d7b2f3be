#pragma once
// A rule or physics object of the match. It runs only from the timed queue, in steps of the
// delay it returns (20 ms for the game's entities), and draws only from the logic generator.
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/XLogicEntityClass.h"

class LogicEntity : public BaseTask
{
    ZEF_DECLARE_LOGIC_ENTITY(LogicEntity)
public:
    static uint32_t Random();
    static float RandomFloat();
};
