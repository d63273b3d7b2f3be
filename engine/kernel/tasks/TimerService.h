#pragma once
// Records the task manager's frame time each pass, so any code can read the current frame's time.
#include "engine/kernel/tasks/Service.h"

class TimerService : public Service
{
    ZEF_DECLARE_CLASS(TimerService, Service, "{cc7c97e6-f98a-4b53-87d5-8278a742cd04}")
public:
    TimerService();
    ~TimerService() override;

    int32_t Update(uint32_t timeMs) override;

    // The time of the last update (process-wide).
    static uint32_t GetTime();
    static TimerService* Get();
};
