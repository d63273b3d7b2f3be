#pragma once
// The game's root service: the first task the application adds, the parent of the application
// data service, the developer telnet services and the self-test. It never asks for an update.
#include "engine/kernel/tasks/Service.h"

class AppRootService : public Service
{
    ZEF_DECLARE_CLASS(AppRootService, Service, "{7c329262-152d-437a-afd2-7e3479644b72}")
public:
    AppRootService();
    ~AppRootService() override;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;

    // The one instance, or null.
    static AppRootService* Get();
    // Its task id; the task tree's root while it does not exist.
    static TaskId GetRootTaskId();
};
