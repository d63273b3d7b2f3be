#pragma once
// The clock of the cameras: a logic entity under the camera manager that the task manager runs
// in the 20 ms logic schedule; each of its updates runs two camera steps.
#include "engine/kernel/tasks/LogicEntity.h"

class ZCamUpdateFudgeService : public LogicEntity
{
    ZEF_DECLARE_CLASS(ZCamUpdateFudgeService, LogicEntity, "{d301397f-f327-4f8c-9532-670adcf4f8be}")
public:
    static constexpr int32_t kTickMs = 20;

    int32_t Update(uint32_t timeMs) override;
    ZefResult HandleMessage(TaskMessage* message) override;
};
