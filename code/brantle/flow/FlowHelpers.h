#pragma once
// Small helpers the application's services share: a line on the game's information log and the
// task clock.
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/io/XTextStream.h"
#include "engine/runtime/log/ZefLog.h"

#include <cstdint>
#include <string>

inline void FlowLogInformation(const char* text)
{
    *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << text;
}

inline void FlowLogInformation(const std::string& text)
{
    FlowLogInformation(text.c_str());
}

// The task manager's time in milliseconds; 0 before it exists.
inline uint32_t FlowNow()
{
    TaskManager* tasks = ZefGetTaskManager();
    return tasks != nullptr ? tasks->GetCurrentTime() : 0;
}
