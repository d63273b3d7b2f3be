/*
 * Sends a graphic entity's random draws to the graphics generator's two functions.
 */
#include "engine/kernel/tasks/Entity.h"

#include "engine/runtime/math/ZefRandom.h"

uint32_t Entity::Random()
{
    return ZefGraphicsRandom();
}
float Entity::RandomFloat()
{
    return ZefGraphicsRandomFloat();
}

ZEF_IMPLEMENT_CLASS(Entity, BaseTask)
