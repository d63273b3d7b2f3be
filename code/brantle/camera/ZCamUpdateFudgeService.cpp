/*
 * Drives the camera manager from the logic schedule, returning the second step's result, or 20
 * while there is no manager.
 */
#include "code/brantle/camera/ZCamUpdateFudgeService.h"

#include "code/brantle/camera/CameraManagerService.h"
#include "engine/kernel/tasks/TaskMessage.h"

int32_t ZCamUpdateFudgeService::Update(uint32_t timeMs)
{
    CameraManagerService* cameras = CameraManagerService::Get();
    if (cameras == nullptr)
        return kTickMs;
    (void)cameras->Step(timeMs);
    return cameras->Step(timeMs);
}

ZefResult ZCamUpdateFudgeService::HandleMessage(TaskMessage* message)
{
    // The base class handles every message first; only a failed initialise is turned into E_FAIL.
    const ZefResult result = LogicEntity::HandleMessage(message);
    if (message != nullptr && message->GetId() == kMsgInitialise && ZefFailed(result))
        return E_FAIL;
    return result;
}

ZEF_IMPLEMENT_CLASS(ZCamUpdateFudgeService, LogicEntity)
