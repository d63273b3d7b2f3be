#pragma once
// A singleton component (a manager of some kind): updated every frame unless it asks otherwise.
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/XServiceClass.h"

class Service : public BaseTask
{
    ZEF_DECLARE_CLASS(Service, BaseTask, "{79e50508-763e-46ad-b5e7-999a7f35d00c}", XServiceClass)
public:
    int32_t Update(uint32_t timeMs) override;
};
