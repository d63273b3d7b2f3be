#pragma once
// Broadcasting a registered message from game code in one call:
//
//   static MessageNameHandle s_NoActivity("GameLogic.NoActivity", MessageNameHandle::kStatic);
//   ZNBroadcastMessage<TaskMessage>(s_NoActivity);
//   ZNBroadcastMessage<IntMessage>(s_TeamDied, team);
//
// The record is built in the task manager's message ring; when the ring is full it is built on
// the stack instead, so a broadcast the match depends on (a time-out, the end of all movement)
// still reaches every handler. False when nothing was sent: the name is not registered (the
// handle logs that once) or no registration service runs. Main thread only.
#include "engine/kernel/tasks/MessageNameHandle.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

template <class Record, class... Args> bool ZNBroadcastMessage(MessageNameHandle& name, const Args&... args)
{
    const int16_t id = name.GetId(true);
    if (id == -1 || MessageRegistrationService::Get() == nullptr)
        return false;
    if (Record* record = ZefNewMessage<Record>(uint16_t(id), args...))
        return ZefSucceeded(MessageRegistrationService::SendMessage(record));
    Record local(uint16_t(id), args...);
    return ZefSucceeded(MessageRegistrationService::SendMessage(&local));
}
