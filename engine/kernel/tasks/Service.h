#pragma once
// A singleton component (a manager of some kind): updated every frame unless it asks otherwise.
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/XServiceClass.h"

class Service : public BaseTask
{
    ZEF_DECLARE_SERVICE(Service)
public:
    int32_t Update(uint32_t timeMs) override;
};
