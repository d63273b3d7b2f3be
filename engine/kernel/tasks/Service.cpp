/*
 * Answers each update by asking to run again every frame.
 */
#include "engine/kernel/tasks/Service.h"

int32_t Service::Update(uint32_t)
{
    return kTaskEveryFrame;
}

ZEF_IMPLEMENT_CLASS(Service, BaseTask)
