#include "engine/kernel/tasks/TaskManager.h"

#include "engine/kernel/KernelSettings.h"
#include "engine/kernel/tasks/TaskMessage.h"
#include "engine/runtime/base/ZefReportError.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

static TaskManager* s_pTaskManager = nullptr;

TaskManager* ZefGetTaskManager()
{
    return s_pTaskManager;
}

namespace {
// The bands as indexes of the per-band tables.
constexpr int kNone = int(ZefTaskBand::None), kService = int(ZefTaskBand::Service),
              kLogic = int(ZefTaskBand::LogicEntity), kOther = int(ZefTaskBand::Other);

// Direct children collected before delivery, so handlers may add and remove tasks meanwhile.
// Short families stay on the stack; larger ones grow on the heap.
class ChildIdList
{
public:
    void Add(TaskId id)
    {
        if (m_Count < kInline)
            m_Inline[m_Count] = id;
        else
            m_More.push_back(id);
        ++m_Count;
    }
    size_t Size() const { return m_Count; }
    TaskId operator[](size_t i) const { return i < kInline ? m_Inline[i] : m_More[i - kInline]; }

private:
    static constexpr size_t kInline = 64;
    TaskId m_Inline[kInline];
    std::vector<TaskId> m_More;
    size_t m_Count = 0;
};
} // namespace

TaskManager::TaskManager()
{
    s_pTaskManager = this;
}

TaskManager::~TaskManager()
{
    (void)Shutdown(); // nothing to tell from a destructor
    if (s_pTaskManager == this)
        s_pTaskManager = nullptr;
}

ZefResult TaskManager::Init()
{
    TaskCapacities capacities;
    capacities.MaxTasks = KernelSetting("Core.MaxTasks", 256);
    capacities.MaxLogicTasks = KernelSetting("Core.MaxLogicTasks", capacities.MaxTasks / 2);
    capacities.MaxServiceTasks = KernelSetting("Core.MaxServiceTasks", 32);
    capacities.MessageBufferSize = KernelSetting("Core.MessageBufferSize", 0x8000);
    return Init(capacities);
}

ZefResult TaskManager::Init(const TaskCapacities& capacities)
{
    if (!m_Entries.empty())
        (void)Shutdown(); // cannot fail
    uint32_t maxTasks = capacities.MaxTasks;
    uint32_t maxLogic = capacities.MaxLogicTasks;
    uint32_t maxServices = capacities.MaxServiceTasks;
    uint32_t ringSize = capacities.MessageBufferSize;
    // The entry index has 12 bits; services and logic entities must leave room for the root.
    if (maxTasks > 4096 || uint64_t(maxServices) + maxLogic + 1 > maxTasks) {
        ZefReportErrorF("Task capacities do not fit: Core.MaxTasks %u, Core.MaxServiceTasks %u, "
                        "Core.MaxLogicTasks %u\n",
                        maxTasks, maxServices, maxLogic);
        return E_INVALIDARG;
    }
    m_Ring.Init(ringSize);
    CreateTable(maxTasks, maxServices, maxLogic);
    m_CurrentTime = 0;
    m_FrameTime = 0;
    m_Paused = 0;
    return S_OK;
}

ZefResult TaskManager::Shutdown()
{
    if (!m_Entries.empty())
        RemoveAllTasks();
    ReleaseRemovedTasks();
    m_Ring.Free();
    DestroyTable();
    return S_OK;
}

void TaskManager::CreateTable(uint32_t maxTasks, uint32_t maxServices, uint32_t maxLogic)
{
    m_Entries.assign(maxTasks, Entry{0, 0, 0, 0, nullptr, 0, 0, 0, 0});
    m_Entries[0].Id = kRootTaskId;
    // Entry 0 is the root; the bands take the entries after it, services first.
    m_BandBegin[kNone] = m_BandEnd[kNone] = 0;
    m_BandBegin[kService] = 1;
    m_BandEnd[kService] = uint16_t(1 + maxServices);
    m_BandBegin[kLogic] = m_BandEnd[kService];
    m_BandEnd[kLogic] = uint16_t(m_BandBegin[kLogic] + maxLogic);
    m_BandBegin[kOther] = m_BandEnd[kLogic];
    m_BandEnd[kOther] = uint16_t(maxTasks);
    for (int band = 0; band < kZefTaskBandCount; ++band) {
        // Entry 0 is never free, so 0 ends a free list.
        m_FreeHead[band] = m_BandBegin[band] < m_BandEnd[band] ? m_BandBegin[band] : 0;
        for (uint16_t i = m_BandBegin[band]; i < m_BandEnd[band]; ++i) {
            Entry& e = m_Entries[i];
            e.Next = uint16_t(i + 1 < m_BandEnd[band] ? i + 1 : 0);
            e.Free = 1;
            e.Id = i;
        }
        m_Timed[band].clear();
        m_StaleTimed[band] = 0;
        m_TimedInOrder[band] = true;
        m_EveryFrame[band].clear();
    }
}

void TaskManager::DestroyTable()
{
    for (Entry& e : m_Entries) {
        if (e.Task) {
            BaseTask* task = e.Task;
            e.Task = nullptr;
            ReleaseTableReference(task);
        }
    }
    m_Entries.clear();
    for (int band = 0; band < kZefTaskBandCount; ++band) {
        m_FreeHead[band] = m_BandBegin[band] = m_BandEnd[band] = 0;
        m_Timed[band].clear();
        m_StaleTimed[band] = 0;
        m_TimedInOrder[band] = true;
        m_EveryFrame[band].clear();
    }
}

void TaskManager::ReleaseTableReference(BaseTask* task)
{
    RunFrame* outermost = nullptr;
    for (RunFrame* frame = m_pRunning; frame; frame = frame->Outer)
        if (frame->Task == task && !frame->OwnsReference)
            outermost = frame;
    if (outermost)
        outermost->OwnsReference = true;
    else
        task->Release();
}

// The task is the table's while it runs: no count changes around the call. The frame is linked
// once for a whole walk of updates and names a task only while that task's update runs.
inline int32_t TaskManager::RunUpdate(RunFrame& frame, BaseTask* task, uint32_t time)
{
    frame.Task = task;
    int32_t delay = task->Update(time);
    if (delay < kTaskNoMoreUpdates)
        delay = RefuseNegativePeriod(task, delay); // named while the task surely lives
    if (frame.OwnsReference) {
        frame.OwnsReference = false;
        task->Release();
    }
    frame.Task = nullptr;
    return delay;
}

ZefResult TaskManager::RunHandler(BaseTask* task, TaskMessage* message)
{
    RunFrame frame{task, m_pRunning, false};
    m_pRunning = &frame;
    const bool outerContext = m_LogicContext;
    if (task->GetBand() == ZefTaskBand::LogicEntity)
        m_LogicContext = true;
    ZefResult result = task->HandleMessage(message);
    m_LogicContext = outerContext;
    m_pRunning = frame.Outer;
    if (frame.OwnsReference)
        task->Release();
    return result;
}

TaskManager::Entry* TaskManager::Resolve(TaskId id) const
{
    if (id < 0)
        return nullptr;
    uint32_t index = uint32_t(id) & kTaskIdEntryMask;
    if (index >= m_Entries.size())
        return nullptr;
    Entry* e = const_cast<Entry*>(&m_Entries[index]);
    // A free entry answers to its next id but holds nothing: it never resolves.
    if (e->Id != id || (index != 0 && e->Free))
        return nullptr;
    return e;
}

// On every path of the pass. Ids held by entries are never negative and a free entry holds no
// task, so the id comparison and the task test say all Resolve says.
inline TaskManager::Entry* TaskManager::ResolveTask(TaskId id) const
{
    const uint32_t index = uint32_t(id) & kTaskIdEntryMask;
    if (index >= m_Entries.size())
        return nullptr;
    Entry* e = const_cast<Entry*>(&m_Entries[index]);
    return e->Id == id && e->Task ? e : nullptr;
}

BaseTask* TaskManager::GetTask(TaskId id) const
{
    Entry* e = ResolveTask(id);
    return e ? e->Task : nullptr;
}

TaskId TaskManager::GetFirstChildTask(TaskId id) const
{
    Entry* e = Resolve(id);
    return e && e->FirstChild ? m_Entries[e->FirstChild].Id : 0;
}

TaskId TaskManager::GetNextSiblingTask(TaskId id) const
{
    Entry* e = ResolveTask(id);
    return e && e->Next ? m_Entries[e->Next].Id : 0;
}

TaskId TaskManager::AddTask(BaseTask* task, TaskId parent)
{
    if (!task) {
        ZefReportError("AddTask: no task given\n");
        return kNoTask;
    }
    if (m_Entries.empty()) {
        ZefReportError("AddTask: the task manager is not initialised\n");
        return kNoTask;
    }
    if (Entry* held = ResolveTask(task->GetTaskId()); held && held->Task == task) {
        ZefReportErrorF("AddTask: '%s' is already a task\n", task->GetTaskClassName());
        return kNoTask;
    }
    Entry* parentEntry = Resolve(parent);
    if (!parentEntry) {
        ZefReportErrorF("AddTask: parent task %08x not found for '%s'\n", unsigned(parent), task->GetTaskClassName());
        return kNoTask;
    }
    uint16_t parentIndex = uint16_t(parentEntry - m_Entries.data());
    const int band = int(task->GetBand());
    uint16_t index = m_FreeHead[band];
    if (index == 0) {
        ZefReportErrorF("AddTask: no free task entry for '%s' (band %d holds %d tasks)\n", task->GetTaskClassName(),
                        band, m_BandEnd[band] - m_BandBegin[band]);
        return kNoTask;
    }
    Entry& e = m_Entries[index];
    m_FreeHead[band] = e.Next;
    e.FirstChild = 0;
    e.Free = 0;
    e.Next = m_Entries[parentIndex].FirstChild;
    e.Parent = parentIndex;
    e.NameRank = RankClassName(task);
    e.Serial = task->GetCreationSerial();
    e.Task = task;
    task->AddRef();
    m_Entries[parentIndex].FirstChild = index;
    TaskId id = e.Id;

    if (band == kService || band == kLogic)
        InsertTimed(band, e, m_CurrentTime);
    else
        m_EveryFrame[band].push_back(id);

    IntMessage local(kMsgInitialise, id);
    void* memory = m_Ring.Alloc(sizeof(IntMessage));
    TaskMessage* init = memory ? new (memory) IntMessage(kMsgInitialise, id) : &local;
    (void)task->HandleMessage(init); // in the table whatever its first handler answers
    return id;
}

void TaskManager::RemoveTask(TaskId id)
{
    if (!ResolveTask(id))
        return;
    uint16_t index = uint16_t(uint32_t(id) & kTaskIdEntryMask);
    // Children first, most recently added first, each with its subtree.
    while (m_Entries[index].Id == id && m_Entries[index].FirstChild)
        RemoveTask(m_Entries[m_Entries[index].FirstChild].Id);
    // A clean-up handler below may already have removed this task.
    if (!ResolveTask(id))
        return;
    Entry& e = m_Entries[index];
    BaseTask* task = e.Task;
    m_Removed.push_back(task); // the table's reference moves to the removed-task holder
    e.Task = nullptr;
    int band = kOther;
    while (band > kNone && index < m_BandBegin[band])
        --band;
    // Its queued pairs no longer resolve: the pass drops them when it meets them.
    m_StaleTimed[band] += e.Queued;
    e.Queued = 0;

    Entry& parent = m_Entries[e.Parent];
    if (parent.FirstChild == index) {
        parent.FirstChild = e.Next;
    } else {
        for (uint16_t s = parent.FirstChild; s; s = m_Entries[s].Next) {
            if (m_Entries[s].Next == index) {
                m_Entries[s].Next = e.Next;
                break;
            }
        }
    }

    e.Next = m_FreeHead[band];
    m_FreeHead[band] = index;
    e.Id = TaskId((uint32_t(id) + kTaskIdGenerationStep) & kTaskIdMask);
    e.Free = 1;
    e.FirstChild = 0;
    e.Parent = 0;

    TaskMessage local(kMsgCleanUp);
    void* memory = m_Ring.Alloc(sizeof(TaskMessage));
    TaskMessage* cleanUp = memory ? new (memory) TaskMessage(kMsgCleanUp) : &local;
    (void)task->HandleMessage(cleanUp); // the task goes whatever its clean-up answers
}

void TaskManager::RemoveChildTasks(TaskId id)
{
    for (;;) {
        Entry* e = Resolve(id);
        if (!e || !e->FirstChild)
            return;
        RemoveTask(m_Entries[e->FirstChild].Id);
    }
}

void TaskManager::RemoveAllTasks()
{
    RemoveChildTasks(kRootTaskId);
    ReleaseRemovedTasks();
}

void TaskManager::ReleaseRemovedTasks()
{
    // Releasing may destroy tasks whose destructors remove further tasks: go on until empty.
    while (!m_Removed.empty()) {
        std::vector<BaseTask*> removed;
        removed.swap(m_Removed);
        for (BaseTask* task : removed)
            ReleaseTableReference(task);
    }
}

inline bool TaskManager::PairBefore(TimedPair fresh, const TimedPair& queued, bool staleQueued) const
{
    if (fresh.Due != queued.Due)
        return fresh.Due < queued.Due;
    if (staleQueued && !ResolveTask(queued.Id))
        return true;
    // Equal places are equal names (instances of one class, or classes of one name); the same
    // task queued twice goes after itself.
    return fresh.Order < queued.Order;
}

uint16_t TaskManager::RankClassName(const BaseTask* task)
{
    const char* name = task->GetTaskClassName();
    const auto at =
        std::lower_bound(m_ClassNames.begin(), m_ClassNames.end(), name,
                         [](const std::string& held, const char* text) { return std::strcmp(held.c_str(), text) < 0; });
    const uint16_t rank = uint16_t(at - m_ClassNames.begin());
    if (at != m_ClassNames.end() && std::strcmp(at->c_str(), name) == 0)
        return rank;
    // A new name: the tasks of the names after it move one place on, once per task class. The
    // names are those of the program's static classes, far fewer than a place can count.
    m_ClassNames.insert(at, name);
    for (Entry& e : m_Entries)
        if (e.Task && e.NameRank >= rank)
            ++e.NameRank;
    for (TimedQueue& queue : m_Timed)
        for (TimedPair& pair : queue)
            if (pair.Order >> 32 >= rank)
                pair.Order += uint64_t(1) << 32;
    return rank;
}

[[gnu::always_inline]] inline void TaskManager::InsertTimed(int band, Entry& entry, uint32_t due)
{
    TimedQueue& queue = m_Timed[band];
    const TimedPair fresh{entry.Id, due, uint64_t(entry.NameRank) << 32 | entry.Serial};
    ++entry.Queued;
    if (queue.empty()) {
        m_StaleTimed[band] = 0;
        m_TimedInOrder[band] = true;
        queue.push_back(fresh);
        return;
    }
    // The count of queued pairs whose task is gone is exact: without any, no pair needs a lookup.
    const bool stale = m_StaleTimed[band] != 0;
    // The common cases: a tick that goes after everything queued. The queue is always in order of
    // due times; among equal due times the comparison may only be trusted to bisect when every
    // queued pair resolves and they are in order, and then a pair that does not go before the last
    // one goes after it, where the bisection would put it.
    if (due > queue.back().Due || (!stale && m_TimedInOrder[band] && !PairBefore(fresh, queue.back(), false)))
        queue.push_back(fresh);
    else
        InsertTimedAmong(band, fresh, stale);
}

// Sought from the back while the queue is in order and holds no pair of a removed task (where
// a search from either end finds the same place), else by bisection.
void TaskManager::InsertTimedAmong(int band, TimedPair fresh, bool stale)
{
    TimedQueue& queue = m_Timed[band];
    size_t lo = 0, hi = queue.size();
    if (!stale && m_TimedInOrder[band]) {
        // Every pair resolves and they are in order, so the pairs the new one goes before are the
        // ones after a single place, the one the bisection finds. A tick lands a few pairs from the
        // back (before the services that tick more slowly), so that place is sought from there.
        while (hi > 0 && PairBefore(fresh, queue[hi - 1], false))
            --hi;
        lo = hi;
    }
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (PairBefore(fresh, queue[mid], stale))
            hi = mid;
        else
            lo = mid + 1;
    }
    queue.insert(lo, fresh);
    if (!m_TimedInOrder[band] || !stale)
        return;
    // Pairs of removed tasks may have steered the bisection: see whether the new pair sits
    // between its live neighbours.
    for (size_t before = lo; before-- > 0;) {
        if (ResolveTask(queue[before].Id)) {
            m_TimedInOrder[band] = !PairBefore(fresh, queue[before], false);
            break;
        }
    }
    for (size_t after = lo + 1; m_TimedInOrder[band] && after < queue.size(); ++after) {
        if (ResolveTask(queue[after].Id)) {
            m_TimedInOrder[band] = PairBefore(fresh, queue[after], false);
            break;
        }
    }
}

bool TaskManager::TimedQueueInOrder(int band) const
{
    const TimedPair* previous = nullptr;
    for (const TimedPair& pair : m_Timed[band]) {
        if (!ResolveTask(pair.Id))
            continue;
        if (previous && PairBefore(pair, *previous, false))
            return false;
        previous = &pair;
    }
    return true;
}

void TaskManager::TimedPass(uint32_t now)
{
    // A queue put out of order by pairs of removed tasks is looked at again once they are gone.
    for (int band = 0; band < kZefTaskBandCount; ++band)
        if (!m_TimedInOrder[band] && m_StaleTimed[band] == 0)
            m_TimedInOrder[band] = TimedQueueInOrder(band);
    RunFrame frame{nullptr, m_pRunning, false};
    m_pRunning = &frame;
    for (;;) {
        int best = -1;
        uint32_t bound = kNeverDue;
        for (int band = 0; band < kZefTaskBandCount; ++band) {
            const uint32_t due = m_Timed[band].FrontDue();
            if (due <= now && due < bound) {
                best = band;
                bound = due;
            }
        }
        if (best < 0)
            break;
        TimedPair pair = m_Timed[best].front();
        m_Timed[best].pop_front();
        Entry* e = ResolveTask(pair.Id);
        if (!e) {
            if (m_StaleTimed[best] > 0)
                --m_StaleTimed[best];
            continue;
        }
        if (e->Queued > 0)
            --e->Queued;
        m_CurrentTime = pair.Due;
        int32_t delay = RunUpdate(frame, e->Task, pair.Due);
        if (delay == kTaskEveryFrame) {
            // Logic entities never run every frame: one that asks to is not updated again.
            if (best != kLogic)
                m_EveryFrame[best].push_back(pair.Id);
            else
                NameEveryFrameLogic(e->Task);
        } else if (delay != kTaskNoMoreUpdates) {
            if (Entry* live = ResolveTask(pair.Id))
                InsertTimed(best, *live, pair.Due + uint32_t(delay));
        }
        if (m_Paused)
            break;
    }
    m_pRunning = frame.Outer;
}

void TaskManager::NameEveryFrameLogic(const BaseTask* task)
{
    const char* name = task->GetTaskClassName();
    if (std::find(m_EveryFrameLogicNamed.begin(), m_EveryFrameLogicNamed.end(), name) != m_EveryFrameLogicNamed.end())
        return;
    m_EveryFrameLogicNamed.emplace_back(name);
    ZefReportErrorF("TaskManager: logic task '%s' asked to run every frame; logic runs on the 20 ms tick, so it is "
                    "not updated again\n",
                    name);
}

int32_t TaskManager::RefuseNegativePeriod(const BaseTask* task, int32_t delay)
{
    // A negative time after now would be due at once, again and again (or, near the clock's start,
    // in some forty-nine days): the task is not updated again, and its class is named once.
    const char* name = task->GetTaskClassName();
    if (std::find(m_NegativePeriodNamed.begin(), m_NegativePeriodNamed.end(), name) == m_NegativePeriodNamed.end()) {
        m_NegativePeriodNamed.emplace_back(name);
        ZefReportErrorF("TaskManager: task '%s' asked to run again in %d ms, which never comes; it is not updated "
                        "again\n",
                        name, int(delay));
    }
    return kTaskNoMoreUpdates;
}

void TaskManager::EveryFrameWalk(int band)
{
    std::vector<TaskId>& list = m_EveryFrame[band];
    RunFrame frame{nullptr, m_pRunning, false};
    m_pRunning = &frame;
    size_t i = 0;
    while (i < list.size()) {
        TaskId id = list[i];
        Entry* e = ResolveTask(id);
        if (!e) {
            list[i] = list.back();
            list.pop_back();
            continue;
        }
        int32_t delay = RunUpdate(frame, e->Task, m_FrameTime);
        if (delay == kTaskEveryFrame) {
            ++i;
            continue;
        }
        list[i] = list.back();
        list.pop_back();
        if (delay == kTaskNoMoreUpdates)
            continue;
        if (Entry* live = ResolveTask(id))
            InsertTimed(band, *live, m_FrameTime + uint32_t(delay));
    }
    m_pRunning = frame.Outer;
}

ZefResult TaskManager::Update(const uint32_t* time)
{
    if (!time)
        return E_POINTER;
    if (m_Entries.empty()) {
        ZefReportError("TaskManager::Update: the task manager is not initialised\n");
        return E_FAIL;
    }
    if (m_InPass) {
        ZefReportError("TaskManager::Update: a pass is already running\n");
        return E_FAIL;
    }
    m_InPass = true;
    uint32_t now = *time;
    if (!m_Paused)
        TimedPass(now);
    if (m_Timed[kService].empty() && m_Timed[kLogic].empty())
        m_CurrentTime = now;
    m_FrameTime = (now + (kTickMs - 1)) / kTickMs * kTickMs;
    EveryFrameWalk(kService);
    EveryFrameWalk(kOther);
    ReleaseRemovedTasks();
    m_InPass = false;
    return S_OK;
}

ZefResult TaskManager::ResetTime(uint32_t time)
{
    for (int band = 0; band < kZefTaskBandCount; ++band) {
        TimedQueue old;
        old.swap(m_Timed[band]);
        // The pairs of removed tasks are left behind; the others are queued afresh.
        m_StaleTimed[band] = 0;
        m_TimedInOrder[band] = true;
        for (const TimedPair& pair : old)
            if (Entry* e = ResolveTask(pair.Id); e && e->Queued > 0)
                --e->Queued;
        for (const TimedPair& pair : old)
            if (Entry* e = ResolveTask(pair.Id))
                InsertTimed(band, *e, pair.Due == kNeverDue ? kNeverDue : time);
    }
    m_CurrentTime = time;
    m_FrameTime = time;
    return S_OK;
}

ZefResult TaskManager::Pause()
{
    m_Paused = 1;
    return S_OK;
}

ZefResult TaskManager::Resume()
{
    m_Paused = 0;
    return S_OK;
}

ZefResult TaskManager::SendTaskMessage(TaskMessage* message, TaskId id, bool withChildren)
{
    if (!message)
        return E_POINTER;
    Entry* e = ResolveTask(id);
    if (!e)
        return E_FAIL;
    ZefResult result = RunHandler(e->Task, message);
    // The handler may have removed the task, so it is looked up again.
    if (result >= 0 && withChildren)
        result = SendToChildren(ResolveTask(id), message, result);
    return result;
}

ZefResult TaskManager::SendMessageToChildren(TaskMessage* message, TaskId id)
{
    if (!message)
        return E_POINTER;
    Entry* e = ResolveTask(id);
    if (!e)
        return E_FAIL;
    return SendToChildren(e, message, S_OK);
}

ZefResult TaskManager::SendToChildren(const Entry* parent, TaskMessage* message, ZefResult result)
{
    ChildIdList children;
    if (parent)
        for (uint16_t c = parent->FirstChild; c; c = m_Entries[c].Next)
            children.Add(m_Entries[c].Id);
    for (size_t i = 0; i < children.Size(); ++i) {
        BaseTask* child = GetTask(children[i]);
        if (!child)
            continue;
        result = RunHandler(child, message);
        if (result < 0)
            break;
    }
    return result;
}

ZefResult ZefSendTaskMessage(TaskMessage* message, TaskId id, bool withChildren)
{
    TaskManager* manager = ZefGetTaskManager();
    return manager ? manager->SendTaskMessage(message, id, withChildren) : E_FAIL;
}

ZefResult TaskManager::GetScheduleText(XString& text) const
{
    text = "";
    char line[64];
    for (int band = kService; band <= kLogic; ++band) {
        std::snprintf(line, sizeof line, "Category = %d\n", band);
        ZefResult result = text.Append(line);
        for (const TimedPair& pair : m_Timed[band]) {
            Entry* e = ResolveTask(pair.Id);
            if (!e || ZefFailed(result))
                continue;
            std::snprintf(line, sizeof line, "\t%d\t", int32_t(pair.Due));
            result = text.Append(line);
            if (ZefSucceeded(result))
                result = text.Append(e->Task->GetTaskClassName());
            if (ZefSucceeded(result))
                result = text.Append("\n");
        }
        if (ZefFailed(result)) {
            ZefReportError("GetScheduleText: the schedule is too long for one text\n");
            return result;
        }
    }
    return S_OK;
}

ZEF_IMPLEMENT_CLASS(TaskManager, ZefNoParent)
