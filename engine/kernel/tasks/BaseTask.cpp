/*
 * Gives tasks their default behaviour: no updates, a task id kept in step with the initialise and
 * clean-up messages, and a list of listeners to pass messages on to. The id arrives through
 * HandleMessage, so RemoveTask and SendMessageToChildren, which hand it to the task manager, need
 * the initialise message handled first. Listeners hang on links the caller supplies, and
 * forwarding keeps a cursor on the task so that a link can leave during a call.
 */
#include "engine/kernel/tasks/BaseTask.h"

#include "engine/kernel/tasks/MessagePayload.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"

#include <atomic>

// Breaks ties in the timed queue: tasks constructed earlier run first.
static std::atomic<uint32_t> s_NextCreationSerial{0};

BaseTask::BaseTask() : m_TaskId(kNoTask), m_CreationSerial(s_NextCreationSerial++), m_pListeners(nullptr) {}

// The loop ends because Unlink moves m_pListeners on; afterwards no link in the list still points
// at the dead task.
BaseTask::~BaseTask()
{
    while (m_pListeners)
        m_pListeners->Unlink();
}

ZefResult BaseTask::Write(XObjectOutputStream*)
{
    return E_NOTIMPL;
}
ZefResult BaseTask::Read(XObjectInputStream*)
{
    return E_NOTIMPL;
}

int32_t BaseTask::Update(uint32_t)
{
    return kTaskNoMoreUpdates;
}

ZefResult BaseTask::HandleMessage(TaskMessage* message)
{
    if (!message)
        return E_POINTER;
    switch (message->GetId()) {
    case kMsgInitialise:
        // Only a record of the id-and-value shape carries the id; others are not read past their end.
        if (const IntMessage* init = ZefMessageAs<IntMessage>(message))
            m_TaskId = TaskId(uint32_t(init->GetValue()) & kTaskIdMask);
        break;
    case kMsgReplyQuery:
        if (ReplyMessage* reply = ZefMessageAs<ReplyMessage>(message))
            reply->m_Reply = 1;
        break;
    case kMsgCleanUp:
        m_TaskId = kNoTask;
        break;
    // Unknown messages still give S_OK, since a negative result would stop a ForwardToListeners
    // under way.
    default:
        break;
    }
    return S_OK;
}

ZefResult BaseTask::RemoveTask()
{
    TaskManager* manager = ZefGetTaskManager();
    if (!manager)
        return E_FAIL;
    manager->RemoveTask(m_TaskId);
    return S_OK;
}

ZefResult BaseTask::SendMessageToChildren(TaskMessage* message)
{
    TaskManager* manager = ZefGetTaskManager();
    return manager ? manager->SendMessageToChildren(message, m_TaskId) : E_FAIL;
}

ZefResult BaseTask::AddListener(void* listener, TaskListenerLink* link, uintptr_t value, TaskListenerCallback callback,
                                intptr_t adjustment)
{
    if (!link || !listener)
        return E_POINTER;
    // Must come before m_pListeners is read: a link already at the head would otherwise become its
    // own successor.
    link->Unlink();
    link->m_pNext = m_pListeners;
    link->m_pPrev = nullptr;
    if (m_pListeners)
        m_pListeners->m_pPrev = link;
    m_pListeners = link;
    link->m_pChain = this;
    link->m_pListener = listener;
    link->m_Value = value;
    link->m_Callback = callback;
    // Without a callback the pointer is cast straight back to BaseTask, so no offset may apply.
    link->m_Adjustment = callback ? adjustment : 0;
    return S_OK;
}

ZefResult BaseTask::AddListener(BaseTask* listener, TaskListenerLink* link, uintptr_t value)
{
    return AddListener(static_cast<void*>(listener), link, value, nullptr, 0);
}

// Newest listeners come first, and a negative result ends the round: after adding A, B and C, a
// failure in B means C and B were called but not A. An empty list gives S_OK.
ZefResult BaseTask::ForwardToListeners(TaskMessage* message)
{
    ZefResult result = S_OK;
    ListenerCursor cursor{m_pListeners, m_pListenerCursors};
    m_pListenerCursors = &cursor;
    while (TaskListenerLink* link = cursor.Next) {
        cursor.Next = link->m_pNext; // moved on by Unlink when that link leaves during the call
        if (link->m_Callback)
            result = link->m_Callback(static_cast<char*>(link->m_pListener) + link->m_Adjustment, message);
        else
            result = static_cast<BaseTask*>(link->m_pListener)->HandleMessage(message);
        if (result < 0)
            break;
    }
    // The cursor lives on this stack frame, so each way out of the loop must pass here; nested
    // forwards restore the outer one.
    m_pListenerCursors = cursor.Outer;
    return result;
}

ZefTaskBand BaseTask::GetBand() const
{
    return ZefGetTaskBand(const_cast<BaseTask*>(this));
}

const char* BaseTask::GetTaskClassName() const
{
    ZefClass* cls = const_cast<BaseTask*>(this)->GetClass();
    return cls ? cls->GetName() : "";
}

ZEF_IMPLEMENT_CLASS(BaseTask, ZefNoParent)
