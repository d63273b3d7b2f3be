#pragma once
// The base of every task: services, logic entities and graphic entities. The task manager
// schedules a task by the value its Update returns and delivers records to HandleMessage.
// Derived handlers test the ids they know and end by calling the base handler; on
// kMsgInitialise they call the base first (it stores the task id), on kMsgCleanUp last.
//
// A task class names its family (service, logic entity or graphic entity) by its parent:
//
//   class XFooService : public Service
//   {
//       ZEF_DECLARE_CLASS(XFooService, Service, "{...}")  // or LogicEntity, Entity
//   public:
//       int32_t Update(uint32_t timeMs) override;           // delay to the next update
//       ZefResult HandleMessage(TaskMessage* message) override;
//   };
//   ZEF_IMPLEMENT_CLASS(XFooService, Service)
//
// and is created through its class (XFooService::sClass.CreateInstance()) and handed to
// TaskManager::AddTask, which holds a reference until the task is removed.
#include "engine/kernel/tasks/TaskId.h"
#include "engine/kernel/tasks/TaskListenerLink.h"
#include "engine/runtime/object/ZefClass.h"

class TaskMessage;
class XObjectInputStream;
class XObjectOutputStream;

// Delays an Update may return besides a number of milliseconds. Any other negative number is refused:
// the task manager names the task's class once and does not update it again.
constexpr int32_t kTaskEveryFrame = 0;
constexpr int32_t kTaskNoMoreUpdates = -1;

class BaseTask : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(BaseTask, ZefNoParent, "{e649a864-5ddf-4238-943d-9079b27e2aa6}")
public:
    BaseTask();
    ~BaseTask() override;

    virtual ZefResult Write(XObjectOutputStream* stream);
    virtual ZefResult Read(XObjectInputStream* stream);
    // Time in milliseconds; the result is the delay to the next update (kTaskEveryFrame,
    // kTaskNoMoreUpdates or milliseconds).
    virtual int32_t Update(uint32_t timeMs);
    virtual ZefResult HandleMessage(TaskMessage* message);

    TaskId GetTaskId() const { return m_TaskId; }
    uint32_t GetCreationSerial() const { return m_CreationSerial; }

    // Removes this task (and its subtree) from the task manager.
    ZefResult RemoveTask();
    // Delivers to each direct child, most recently added first, stopping at the first failure.
    ZefResult SendMessageToChildren(TaskMessage* message);

    // Links at the head of the listener chain. The callback gets listener + adjustment.
    ZefResult AddListener(void* listener, TaskListenerLink* link, uintptr_t value, TaskListenerCallback callback,
                          intptr_t adjustment);
    // A task listener: its HandleMessage receives the records.
    ZefResult AddListener(BaseTask* listener, TaskListenerLink* link, uintptr_t value);
    ZefResult ForwardToListeners(TaskMessage* message);

    // The schedule band from the class's kind: services, logic entities, the rest.
    ZefTaskBand GetBand() const;
    const char* GetTaskClassName() const;

protected:
    TaskId m_TaskId;
    uint32_t m_CreationSerial;
    TaskListenerLink* m_pListeners;

private:
    friend class TaskListenerLink;
    // The next link of each forwarding walk under way on this chain (innermost first): a link
    // that leaves the chain moves every cursor on it past itself, so a listener may unlink any
    // link, not just its own, while the walk goes on.
    struct ListenerCursor
    {
        TaskListenerLink* Next;
        ListenerCursor* Outer;
    };
    ListenerCursor* m_pListenerCursors = nullptr;
};
