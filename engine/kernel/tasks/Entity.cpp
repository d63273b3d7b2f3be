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

ZEF_IMPLEMENT_ENTITY(Entity, "Entity", "{4a9c4cf0-f085-4fdc-a61f-29aeb82f48e8}", &BaseTask::sClass)
