#pragma once
// Tasks made by their class's name: the way the game starts services whose subsystem may not be
// part of the program yet. A class that is not registered, or is no task, is passed over with
// one line on the information log, so the start-up goes on without it.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/runtime/base/ZefTypes.h"

// Creates a task of the named class and adds it under the parent (its initialise message runs
// inside this call). The new task's id, or kNoTask (with a log line naming who asked) when the
// class is missing, is not a task, or the task manager refuses it.
TaskId ZNCreateTaskByClassName(const char* className, TaskId parent, const char* who);
// True when a task class of that name is registered.
bool ZNIsTaskClassRegistered(const char* className);
