/*
 * Looks up message ids by name in the registration service and registers a task's interest in
 * them. The service is fetched on each call and no id is cached here.
 */
#include "code/brantle/data/shared/ZNMessages.h"

#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/TaskMessage.h"

int32_t ZNFindMessageId(const char* name)
{
    MessageRegistrationService* service = MessageRegistrationService::Get();
    int16_t id = -1;
    if (service == nullptr || name == nullptr || ZefFailed(service->FindMessage(name, &id)))
        return -1;
    // Widened through uint16_t so that an id from 0x8000 up stays positive: a stored -32768 comes
    // back as 32768, and -1 is left to mean failure.
    return int32_t(uint16_t(id));
}

ZefResult ZNRegisterInterest(BaseTask* task, const char* name, MessageInterestHolder* holder)
{
    if (holder == nullptr)
        return E_POINTER;
    // Emptied before the lookup, so an unknown name does not leave an earlier interest in the
    // holder.
    holder->Reset();
    MessageRegistrationService* service = MessageRegistrationService::Get();
    const int32_t id = ZNFindMessageId(name);
    if (service == nullptr || id < 0)
        return E_FAIL;
    const uint16_t messageId = uint16_t(id);
    return service->RegisterInterest(task, &messageId, holder);
}

bool ZNIsInterestMessage(const TaskMessage* message, const MessageInterestHolder& interest)
{
    return message != nullptr && interest && interest->GetMessageId() == message->GetId();
}
