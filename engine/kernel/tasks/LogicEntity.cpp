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

ZEF_IMPLEMENT_LOGIC_ENTITY(LogicEntity, "LogicEntity", "{732d1a3e-98f5-4209-be83-647398483a2d}", &BaseTask::sClass)
