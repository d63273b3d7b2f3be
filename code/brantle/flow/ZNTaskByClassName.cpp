/*
 * Finds a class by name, accepts it only if it derives from BaseTask, creates it and hands it to
 * the task manager. Each way of failing ends in kNoTask and one log line.
 */
#include "code/brantle/flow/ZNTaskByClassName.h"

#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/runtime/log/ZefLog.h"
#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefPtr.h"

#include <string>

namespace {

ZefClass* TaskClass(const char* className)
{
    ZefClass* cls = className != nullptr ? ZefFindClassByName(className) : nullptr;
    // This check is what makes the static_cast to BaseTask in the creation below valid.
    return cls != nullptr && cls->IsDerivedFrom(&BaseTask::sClass) ? cls : nullptr;
}

} // namespace

bool ZNIsTaskClassRegistered(const char* className)
{
    return TaskClass(className) != nullptr;
}

TaskId ZNCreateTaskByClassName(const char* className, TaskId parent, const char* who)
{
    const std::string name = className != nullptr ? className : "(none)";
    ZefClass* cls = TaskClass(className);
    TaskManager* tasks = ZefGetTaskManager();
    ZefPtr<BaseTask> task;
    if (cls != nullptr && tasks != nullptr)
        task = static_cast<BaseTask*>(cls->CreateInstance());
    // An empty task covers a missing class, a missing manager and a failed creation alike, so
    // tasks is not used when null.
    const TaskId id = task ? tasks->AddTask(task.Get(), parent) : kNoTask;
    if (id == kNoTask) {
        const std::string line =
            std::string(who != nullptr ? who : "") + ": " + name +
            (cls == nullptr ? " is not part of this program; not started\n" : " could not be started\n");
        *ZefGetLogStream(kZefLogGameSet, kZefLogInformation) << line.c_str();
    }
    return id;
}
