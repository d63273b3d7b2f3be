/*
 * Keeps the time last passed to Update in a file-wide variable that outlives the service, while
 * Get returns the most recently constructed live instance or null.
 */
#include "engine/kernel/tasks/TimerService.h"

static TimerService* s_pTimer = nullptr;
static uint32_t s_Time = 0;

TimerService::TimerService()
{
    s_pTimer = this;
}

TimerService::~TimerService()
{
    if (s_pTimer == this)
        s_pTimer = nullptr;
}

int32_t TimerService::Update(uint32_t timeMs)
{
    s_Time = timeMs;
    return kTaskEveryFrame;
}

uint32_t TimerService::GetTime()
{
    return s_Time;
}
TimerService* TimerService::Get()
{
    return s_pTimer;
}

ZEF_IMPLEMENT_CLASS(TimerService, Service)
