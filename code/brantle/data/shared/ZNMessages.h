#pragma once
// Messages by name for the game's tasks: the id of a registered name, and a task's interest in a
// named message. The ids come from the running registration service each time, so a task that
// keeps its interest holders compares against the ids they name (broadcasts: ZNBroadcastMessage.h).
// Main thread only.
#include "engine/kernel/tasks/MessageRegistrationService.h"

#include <cstdint>

class BaseTask;
class TaskMessage;

// The id of a registered name; -1 without a registration service or for an unknown name (the
// service logs the name).
int32_t ZNFindMessageId(const char* name);
// Registers the task's interest in the named message into the holder; E_FAIL (logged) without a
// service or for an unknown name, the holder then empty.
ZefResult ZNRegisterInterest(BaseTask* task, const char* name, MessageInterestHolder* holder);
// True when the message has the id of the holder's interest (false for an empty holder).
bool ZNIsInterestMessage(const TaskMessage* message, const MessageInterestHolder& interest);
