/*
 * Puts a recording layer between the engine's task bases and small concrete test classes. A test
 * makes tasks with MakeTask, scripts their answers through delays or callbacks, and drives time
 * with the fixture's Pass. It then compares KernelTrace or the per-task lists with the expected
 * schedule. The trace is shared by all tasks, so it shows their order relative to each other.
 */
#pragma once
// Tasks for the kernel tests: each writes what happens to it into one shared trace, so a test
// reads the schedule as text.
#include "engine/kernel/tasks/Entity.h"
#include "engine/kernel/tasks/LogicEntity.h"
#include "engine/kernel/tasks/MessageRegistrationService.h"
#include "engine/kernel/tasks/Service.h"
#include "engine/kernel/tasks/TaskManager.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/object/ZefPtr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// Everything the test tasks report, in order.
std::string& KernelTrace();

template <class Base> class RecordingTask : public Base
{
public:
    // The answer comes from m_OnUpdate if set, else from the next unused delay, else from the
    // default. With m_Delays {10, 20}, three updates return 10, 20 and kTaskNoMoreUpdates. While
    // m_OnUpdate is set, m_Next does not advance.
    int32_t Update(uint32_t timeMs) override
    {
        KernelTrace() += m_Label + "@" + std::to_string(timeMs) + " ";
        m_Times.push_back(timeMs);
        if (m_OnUpdate)
            return m_OnUpdate(timeMs);
        if (m_Next < m_Delays.size())
            return m_Delays[m_Next++];
        return m_DefaultDelay;
    }
    ZefResult HandleMessage(TaskMessage* message) override
    {
        // Traced before the base handles the message, so m_OnCleanUp sees the task as it was
        // before the base's clean-up. This message is not filed in m_Received and does not reach
        // m_OnMessage.
        if (message->GetId() == kMsgCleanUp) {
            KernelTrace() += "cleanup:" + m_Label + " ";
            if (m_OnCleanUp)
                m_OnCleanUp(this);
            return Base::HandleMessage(message);
        }
        ZefResult result = Base::HandleMessage(message);
        // The initialise message is kept out of the trace and m_Received, but m_OnMessage below
        // still gets it.
        if (message->GetId() != kMsgInitialise) {
            m_Received.push_back(message->GetId());
            if (m_Log)
                KernelTrace() += "msg:" + m_Label + " ";
        }
        // The callback's result replaces the base's, although the base has already handled the
        // message.
        if (m_OnMessage)
            return m_OnMessage(this, message);
        return result;
    }

    std::string m_Label;
    std::vector<int32_t> m_Delays; // returned by the first updates, then m_DefaultDelay
    size_t m_Next = 0;
    int32_t m_DefaultDelay = kTaskNoMoreUpdates;
    std::vector<uint32_t> m_Times;
    std::vector<uint16_t> m_Received;
    // Turns off only the "msg:" entries in the trace; m_Received is filled either way.
    bool m_Log = true;
    std::function<int32_t(uint32_t)> m_OnUpdate;
    std::function<ZefResult(RecordingTask*, TaskMessage*)> m_OnMessage;
    std::function<void(RecordingTask*)> m_OnCleanUp;
};

// Base is handed to ZEF_DECLARE_CLASS although the C++ parent is RecordingTask<Base>, because the
// recording layer declares no engine class of its own.
#define KERNEL_TEST_TASK(Name, Base, guidText)                                                                         \
    class Name : public RecordingTask<Base>                                                                            \
    {                                                                                                                  \
        ZEF_DECLARE_CLASS(Name, Base, guidText)                                                                        \
    };

KERNEL_TEST_TASK(SvcAlpha, Service, "{6b1f0a10-7c1e-4d1a-9e01-000000000001}")
KERNEL_TEST_TASK(SvcBeta, Service, "{6b1f0a10-7c1e-4d1a-9e01-000000000002}")
KERNEL_TEST_TASK(LogicAlpha, LogicEntity, "{6b1f0a10-7c1e-4d1a-9e01-000000000003}")
KERNEL_TEST_TASK(LogicBeta, LogicEntity, "{6b1f0a10-7c1e-4d1a-9e01-000000000004}")
// Its name sorts between the two above.
KERNEL_TEST_TASK(LogicAlphaTwo, LogicEntity, "{6b1f0a10-7c1e-4d1a-9e01-000000000008}")
KERNEL_TEST_TASK(GfxAlpha, Entity, "{6b1f0a10-7c1e-4d1a-9e01-000000000005}")
KERNEL_TEST_TASK(GfxBeta, Entity, "{6b1f0a10-7c1e-4d1a-9e01-000000000006}")

// A plain task class (no task family): scheduled with the graphic entities, filed nowhere.
class PlainTask : public RecordingTask<BaseTask>
{
    ZEF_DECLARE_CLASS(PlainTask, BaseTask, "{6b1f0a10-7c1e-4d1a-9e01-000000000007}")
};

template <class T> ZefPtr<T> MakeTask(const std::string& label)
{
    ZefPtr<T> task(static_cast<T*>(T::sClass.CreateInstance()));
    task->m_Label = label;
    return task;
}

// Error-log lines written while it lives.
class KernelLogCapture
{
public:
    KernelLogCapture() { ZefSetErrorReportHook(&Hook, this); }
    // Clears the hook; one set before this capture is not put back.
    ~KernelLogCapture() { ZefSetErrorReportHook(nullptr, nullptr); }
    std::string m_Text;

private:
    static void Hook(const char* text, void* user) { static_cast<KernelLogCapture*>(user)->m_Text += text; }
};

// A fresh, initialised task manager per test.
class KernelFixtureBase
{
public:
    KernelFixtureBase()
    {
        // The trace outlives each test, so it is emptied first. Anything traced from here on
        // belongs to this fixture.
        KernelTrace().clear();
        m_Manager = static_cast<TaskManager*>(TaskManager::sClass.CreateInstance());
        EXPECT_EQ(m_Manager->Init(), S_OK);
    }
    ~KernelFixtureBase()
    {
        // A test may reset m_Manager itself, in which case there is nothing left to shut down.
        if (m_Manager) {
            EXPECT_EQ(m_Manager->Shutdown(), S_OK);
        }
    }
    // Update receives the address of this local copy, so the caller's own time variable is never
    // changed.
    void Pass(uint32_t time) { EXPECT_EQ(m_Manager->Update(&time), S_OK); }

    ZefPtr<TaskManager> m_Manager;
};
