#pragma once
// The scheduler: every running component is a task in one fixed-size table, addressed by a
// TaskId. Each pass runs the timed tasks that have come due (by due time, then band: services,
// logic entities, the rest; then class name, then creation order), then the every-frame services
// and graphic entities. Logic entities tick only from the timed queue, so game logic advances in
// 20 ms steps of task-manager time, which moves only by the time handed to Update.
// Main thread only; handlers may re-enter (deliver, add, remove) from an update or a delivery.
#include "engine/kernel/tasks/BaseTask.h"
#include "engine/kernel/tasks/TaskMessageRing.h"
#include "engine/runtime/text/XString.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

// Table and ring sizes; Init reads them from the settings.
struct TaskCapacities
{
    uint32_t MaxTasks;
    uint32_t MaxServiceTasks;
    uint32_t MaxLogicTasks;
    uint32_t MessageBufferSize;
};

class TaskManager : public ZefObjectBase
{
    ZEF_DECLARE_CLASS(TaskManager, ZefNoParent, "{5a6e6562-6d68-4001-bb0a-d80e480ae8e2}")
public:
    static constexpr uint32_t kTickMs = 20;
    static constexpr uint32_t kNeverDue = 0xFFFFFFFFu;

    TaskManager();
    ~TaskManager() override;

    // Reads the capacities, allocates the ring and the table. E_INVALIDARG when the capacities
    // do not fit together (the manager then holds no table and refuses tasks).
    virtual ZefResult Init();
    virtual ZefResult Shutdown();
    // One pass at the caller's millisecond clock, then the removed tasks are released.
    virtual ZefResult Update(const uint32_t* time);
    virtual ZefResult ResetTime(uint32_t time);
    virtual ZefResult Pause();
    virtual ZefResult Resume();

    // Init with given sizes instead of the settings (same checks).
    ZefResult Init(const TaskCapacities& capacities);

    // kNoTask when the task is null, already in the table, the parent is unknown or the band full.
    TaskId AddTask(BaseTask* task, TaskId parent = kRootTaskId);
    void RemoveTask(TaskId id);
    void RemoveChildTasks(TaskId id);
    void RemoveAllTasks();
    void ReleaseRemovedTasks();
    // Whether removed tasks still wait for the end of the pass to be released.
    bool HasUnreleasedTasks() const { return !m_Removed.empty(); }

    // No reference is added.
    BaseTask* GetTask(TaskId id) const;
    // The first child, or the next sibling under the same parent (newest first); 0, never kNoTask,
    // when there is none or the id names no task, so a walk ends on 0.
    TaskId GetFirstChildTask(TaskId id) const;
    TaskId GetNextSiblingTask(TaskId id) const;

    ZefResult SendTaskMessage(TaskMessage* message, TaskId id, bool withChildren);
    ZefResult SendMessageToChildren(TaskMessage* message, TaskId id);

    void* AllocMessage(size_t size) { return m_Ring.Alloc(size); }
    // Length of the ring block holding the record (header included), 0 when it is no ring record.
    uint32_t GetMessageBlockLength(const void* record) const { return m_Ring.BlockLength(record); }

    // The due time of the timed update being run (the base of delayed messages).
    uint32_t GetCurrentTime() const { return m_CurrentTime; }
    // The pass time rounded up to 20 ms: what every-frame tasks are given.
    uint32_t GetFrameTime() const { return m_FrameTime; }
    bool IsPaused() const { return m_Paused != 0; }
    // Program-wide: set while logic code runs (a logic entity handling a message, the level
    // editor's requests); presentation code called from there clears it around the call.
    bool IsLogicContext() const { return m_LogicContext; }
    void SetLogicContext(bool on) { m_LogicContext = on; }

    // Listing of the timed queues of services and logic entities, compared between machines.
    ZefResult GetScheduleText(XString& text) const;

    // Capacities in use (after Init).
    int GetBandBegin(ZefTaskBand band) const { return m_BandBegin[int(band)]; }
    int GetBandEnd(ZefTaskBand band) const { return m_BandEnd[int(band)]; }

private:
    struct Entry
    {
        uint16_t FirstChild;
        uint16_t Free;
        uint16_t Next;
        uint16_t Queued; // pairs of this id in its band's timed queue
        BaseTask* Task;  // counted; null while the entry is free
        uint16_t Parent;
        uint16_t NameRank; // its class name's place among the names of the classes added so far
        TaskId Id;
        uint32_t Serial; // the task's creation serial, kept here so queue order needs no task read
    };
    // A task being updated or handed a message, innermost first (a walk of updates links one frame
    // and names each task in it while its update runs). The table's reference keeps a
    // running task alive; when the removed tasks are released while it runs, its outermost frame
    // takes the reference over and lets it go once that call has returned.
    struct RunFrame
    {
        BaseTask* Task;
        RunFrame* Outer;
        bool OwnsReference;
    };
    struct TimedPair
    {
        TaskId Id;
        uint32_t Due;
        // Order among equal due times while the task lives: the place of its class name (high
        // half, moved on with the entries' places) and its creation serial (low half).
        uint64_t Order;
    };
    // Earliest first. Pairs leave at the front and mostly join at the back, so the front is an
    // index that moves on; the space before it is reused when the array would otherwise grow.
    class TimedQueue
    {
    public:
        bool empty() const { return m_Head == m_Pairs.size(); }
        // The front pair's due time, kNeverDue when the queue is empty: either way the pass
        // takes nothing from a queue whose front is due at kNeverDue.
        uint32_t FrontDue() const { return m_FrontDue; }
        size_t size() const { return m_Pairs.size() - m_Head; }
        const TimedPair& front() const { return m_Pairs[m_Head]; }
        const TimedPair& back() const { return m_Pairs.back(); }
        const TimedPair& operator[](size_t i) const { return m_Pairs[m_Head + i]; }
        const TimedPair* begin() const { return m_Pairs.data() + m_Head; }
        const TimedPair* end() const { return m_Pairs.data() + m_Pairs.size(); }
        TimedPair* begin() { return m_Pairs.data() + m_Head; }
        TimedPair* end() { return m_Pairs.data() + m_Pairs.size(); }
        void pop_front()
        {
            if (++m_Head == m_Pairs.size())
                clear();
            else
                m_FrontDue = m_Pairs[m_Head].Due;
        }
        // Pairs come by value: a new pair is built field by field just before, and reading it
        // back whole from memory would wait for those stores.
        void push_back(TimedPair pair)
        {
            MakeRoom();
            if (empty())
                m_FrontDue = pair.Due;
            m_Pairs.push_back(pair);
        }
        void insert(size_t at, TimedPair pair)
        {
            MakeRoom();
            if (at == 0)
                m_FrontDue = pair.Due;
            m_Pairs.insert(m_Pairs.begin() + ptrdiff_t(m_Head + at), pair);
        }
        void clear()
        {
            m_Pairs.clear();
            m_Head = 0;
            m_FrontDue = kNeverDue;
        }
        void swap(TimedQueue& other)
        {
            m_Pairs.swap(other.m_Pairs);
            std::swap(m_Head, other.m_Head);
            std::swap(m_FrontDue, other.m_FrontDue);
        }

    private:
        // Moves the pairs to the start when the array is full and at least half of it lies
        // before the front, so a queue that keeps its length stops allocating.
        void MakeRoom()
        {
            if (m_Pairs.size() == m_Pairs.capacity() && m_Head > 0 && m_Head * 2 >= m_Pairs.size()) {
                m_Pairs.erase(m_Pairs.begin(), m_Pairs.begin() + ptrdiff_t(m_Head));
                m_Head = 0;
            }
        }
        std::vector<TimedPair> m_Pairs;
        size_t m_Head = 0;
        uint32_t m_FrontDue = kNeverDue;
    };

    Entry* Resolve(TaskId id) const;
    Entry* ResolveTask(TaskId id) const;
    void CreateTable(uint32_t maxTasks, uint32_t maxServices, uint32_t maxLogic);
    void DestroyTable();
    // Whether the new pair, whose task resolves, goes before the queued one. At equal due times a
    // queued pair whose task is gone comes after; staleQueued says the band may hold such pairs.
    bool PairBefore(TimedPair fresh, const TimedPair& queued, bool staleQueued) const;
    // The place of the task's class name among the names seen so far; a name seen for the first
    // time moves the later names (and the tasks that hold them) one place on.
    uint16_t RankClassName(const BaseTask* task);
    // Queues a pair for the task of the entry (which holds one).
    void InsertTimed(int band, Entry& entry, uint32_t due);
    // The places InsertTimed finds by bisection.
    void InsertTimedAmong(int band, TimedPair fresh, bool stale);
    // Whether the live pairs of the band's queue follow one another in queue order.
    bool TimedQueueInOrder(int band) const;
    void TimedPass(uint32_t now);
    void NameEveryFrameLogic(const BaseTask* task);
    // An Update's negative period other than kTaskNoMoreUpdates: named once, answers kTaskNoMoreUpdates.
    int32_t RefuseNegativePeriod(const BaseTask* task, int32_t delay);
    void EveryFrameWalk(int band);
    int32_t RunUpdate(RunFrame& frame, BaseTask* task, uint32_t time);
    ZefResult RunHandler(BaseTask* task, TaskMessage* message);
    // Lets go of a reference the table held: a running task's outermost frame keeps it.
    void ReleaseTableReference(BaseTask* task);
    // Hands the message to each child of parent (none when null) until one fails; answers the
    // last child's result, or result when no child took it.
    ZefResult SendToChildren(const Entry* parent, TaskMessage* message, ZefResult result);

    std::vector<Entry> m_Entries;
    // Indexed by int(ZefTaskBand).
    uint16_t m_FreeHead[kZefTaskBandCount] = {};
    uint16_t m_BandBegin[kZefTaskBandCount] = {};
    uint16_t m_BandEnd[kZefTaskBandCount] = {};
    TimedQueue m_Timed[kZefTaskBandCount];
    // Per band: queued pairs whose task has been removed, and whether the live pairs are in order.
    // With no removed task queued and the pairs in order, a pair that belongs after the last one
    // goes to the back without the bisection (which would put it there too).
    uint32_t m_StaleTimed[kZefTaskBandCount] = {};
    bool m_TimedInOrder[kZefTaskBandCount] = {true, true, true, true};
    RunFrame* m_pRunning = nullptr;
    std::vector<TaskId> m_EveryFrame[kZefTaskBandCount];
    std::vector<BaseTask*> m_Removed; // counted; released at the end of the pass
    // The class names of the tasks added so far, sorted and each once: the timed queue compares
    // their places instead of the texts.
    std::vector<std::string> m_ClassNames;
    // Logic classes already reported for asking to run every frame (each is named once).
    std::vector<std::string> m_EveryFrameLogicNamed;
    // Task classes already reported for a negative period.
    std::vector<std::string> m_NegativePeriodNamed;

    TaskMessageRing m_Ring;
    uint32_t m_CurrentTime = 0;
    uint32_t m_FrameTime = 0;
    uint8_t m_Paused = 0;
    bool m_InPass = false;
    bool m_LogicContext = false;
};

// The process's task manager, or null before it is created.
TaskManager* ZefGetTaskManager();

// Sets (or clears) the task manager's logic-context flag while it lives, then puts back what was
// there before: a flag left set would make everything after the caller look like logic code.
class TaskLogicContextScope
{
public:
    explicit TaskLogicContextScope(bool on) : m_Tasks(ZefGetTaskManager())
    {
        if (m_Tasks != nullptr) {
            m_Outer = m_Tasks->IsLogicContext();
            m_Tasks->SetLogicContext(on);
        }
    }
    ~TaskLogicContextScope()
    {
        if (m_Tasks != nullptr)
            m_Tasks->SetLogicContext(m_Outer);
    }
    TaskLogicContextScope(const TaskLogicContextScope&) = delete;
    TaskLogicContextScope& operator=(const TaskLogicContextScope&) = delete;

private:
    TaskManager* m_Tasks;
    bool m_Outer = false;
};

// Synchronous delivery to one task (and, when asked, its direct children); E_FAIL when the id
// does not resolve or there is no task manager.
ZefResult ZefSendTaskMessage(TaskMessage* message, TaskId id, bool withChildren);

// Builds a record in the message ring; null when there is no ring or it cannot hold the record.
template <class T, class... Args> T* ZefNewMessage(Args&&... args)
{
    TaskManager* manager = ZefGetTaskManager();
    void* space = manager ? manager->AllocMessage(sizeof(T)) : nullptr;
    return space ? new (space) T(std::forward<Args>(args)...) : nullptr;
}
