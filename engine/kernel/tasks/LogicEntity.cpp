/*
 * Sends a logic entity's random draws to the logic generator's two functions.
 */
#include "engine/kernel/tasks/LogicEntity.h"

#include "engine/runtime/math/ZefRandom.h"

uint32_t LogicEntity::Random()
{
    return ZefLogicRandom();
}
float LogicEntity::RandomFloat()
{
    return ZefLogicRandomFloat();
}

ZEF_IMPLEMENT_CLASS(LogicEntity, BaseTask)
