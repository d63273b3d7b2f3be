/*
 * Publishes the latest instance through a static pointer and declines further updates.
 */
#include "code/brantle/flow/TestStartupParentLogicEntity.h"

TestStartupParentLogicEntity* TestStartupParentLogicEntity::s_Instance = nullptr;

TestStartupParentLogicEntity::TestStartupParentLogicEntity()
{
    s_Instance = this;
}

TestStartupParentLogicEntity::~TestStartupParentLogicEntity()
{
    // A newer instance may have taken the pointer, which must then stay.
    if (s_Instance == this)
        s_Instance = nullptr;
}

int32_t TestStartupParentLogicEntity::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZEF_IMPLEMENT_CLASS(TestStartupParentLogicEntity, LogicEntity)
