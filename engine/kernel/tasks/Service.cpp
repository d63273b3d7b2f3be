#include "engine/kernel/tasks/Service.h"

int32_t Service::Update(uint32_t)
{
    return kTaskEveryFrame;
}

ZEF_IMPLEMENT_SERVICE(Service, "Service", "{79e50508-763e-46ad-b5e7-999a7f35d00c}", &BaseTask::sClass)
