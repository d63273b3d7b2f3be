/*
 * Keeps a file-wide pointer to the most recently constructed instance, which the static getters
 * answer from. The destructor clears it only while it still points to the object being destroyed,
 * so a newer instance stays reachable.
 */
#include "code/brantle/flow/AppRootService.h"

#include "engine/kernel/tasks/TaskMessage.h"

namespace {
AppRootService* s_pRoot = nullptr;
} // namespace

AppRootService::AppRootService()
{
    s_pRoot = this;
}

AppRootService::~AppRootService()
{
    if (s_pRoot == this)
        s_pRoot = nullptr;
}

AppRootService* AppRootService::Get()
{
    return s_pRoot;
}

TaskId AppRootService::GetRootTaskId()
{
    return s_pRoot != nullptr ? s_pRoot->GetTaskId() : kRootTaskId;
}

int32_t AppRootService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZefResult AppRootService::HandleMessage(TaskMessage* message)
{
    const ZefResult r = Service::HandleMessage(message);
    // Whatever code a failed initialise gives, the caller sees E_FAIL; other results pass through
    // unchanged.
    if (message != nullptr && message->GetId() == kMsgInitialise && ZefFailed(r))
        return E_FAIL;
    return r;
}

ZEF_IMPLEMENT_CLASS(AppRootService, Service)
