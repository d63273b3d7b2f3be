#include "code/brantle/flow/MoviePlayerService.h"

#include "code/brantle/data/shared/ZNBroadcastMessage.h"
#include "code/brantle/data/shared/ZNMessages.h"
#include "engine/kernel/tasks/TaskMessage.h"

int32_t MoviePlayerService::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZefResult MoviePlayerService::HandleMessage(TaskMessage* message)
{
    if (message == nullptr)
        return E_POINTER;
    if (message->GetId() == kMsgInitialise) {
        if (ZefFailed(Service::HandleMessage(message)))
            return E_FAIL;
        for (size_t i = 0; i < kRequestCount; ++i)
            (void)ZNRegisterInterest(this, kMovieRequests[i], &m_Requests[i]); // none without the message table
        return S_OK;
    }
    static MessageNameHandle s_Complete("FE.MoviePlayingComplete", MessageNameHandle::kStatic);
    for (const MessageInterestHolder& request : m_Requests) {
        if (ZNIsInterestMessage(message, request)) {
            ZNBroadcastMessage<TaskMessage>(s_Complete);
            break;
        }
    }
    return Service::HandleMessage(message);
}

ZEF_IMPLEMENT_CLASS(MoviePlayerService, Service)
