#pragma once
// The parent of the developer start-up services ("/STARTUP:<name>"): the flow control makes one
// on the first start-up request and puts every start-up service under it, so removing it removes
// them all. It holds nothing, needs no updates and handles every message as any task does.
#include "engine/kernel/tasks/LogicEntity.h"

class TestStartupParentLogicEntity : public LogicEntity
{
    ZEF_DECLARE_CLASS(TestStartupParentLogicEntity, LogicEntity, "{2852FA2E-11AC-43A1-A733-ECCA83B6A753}",
                      XLogicEntityClass)
public:
    TestStartupParentLogicEntity();
    ~TestStartupParentLogicEntity() override;

    int32_t Update(uint32_t timeMs) override;

    // The one parent, or null while none lives.
    static TestStartupParentLogicEntity* GetInstance() { return s_Instance; }

private:
    static TestStartupParentLogicEntity* s_Instance;
};
