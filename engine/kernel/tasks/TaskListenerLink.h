#pragma once
// One link of a task's listener chain. A listener embeds the link in itself; the task forwards
// records to its listeners newest first (the input service forwards every input record so).
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class BaseTask;
class TaskMessage;

// Called with the listener's address plus the link's adjustment.
using TaskListenerCallback = ZefResult (*)(void* listener, TaskMessage* message);

class TaskListenerLink
{
public:
    TaskListenerLink() = default;
    ~TaskListenerLink() { Unlink(); }
    TaskListenerLink(const TaskListenerLink&) = delete;
    TaskListenerLink& operator=(const TaskListenerLink&) = delete;

    // Leaves the chain it is in (nothing when in none) and clears chain, listener and callback.
    void Unlink();

    TaskListenerLink* m_pNext = nullptr;
    TaskListenerLink* m_pPrev = nullptr;
    BaseTask* m_pChain = nullptr; // the task whose chain holds the link
    void* m_pListener = nullptr;
    uintptr_t m_Value = 0; // for the listener's own use
    TaskListenerCallback m_Callback = nullptr;
    intptr_t m_Adjustment = 0;
};
