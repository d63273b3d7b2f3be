/*
 * Takes a link out of its task's doubly linked chain, keeping m_Value and m_Adjustment.
 */
#include "engine/kernel/tasks/TaskListenerLink.h"

#include "engine/kernel/tasks/BaseTask.h"

void TaskListenerLink::Unlink()
{
    if (m_pChain) {
        // Cursors due to visit this link next move to its successor, while m_pNext still names it.
        for (BaseTask::ListenerCursor* cursor = m_pChain->m_pListenerCursors; cursor; cursor = cursor->Outer)
            if (cursor->Next == this)
                cursor->Next = m_pNext;
        if (m_pPrev)
            m_pPrev->m_pNext = m_pNext;
        else
            m_pChain->m_pListeners = m_pNext;
        if (m_pNext)
            m_pNext->m_pPrev = m_pPrev;
    }
    m_pNext = nullptr;
    m_pPrev = nullptr;
    m_pChain = nullptr;
    m_pListener = nullptr;
    m_Callback = nullptr;
}
