/*
 * Runs functions on threads bound to records, which can come from a fixed table. Start hangs a
 * heap-allocated worker on the record; Stop sets its stop flag, wakes it, joins it, then frees the
 * worker and the table slot. Sleep, Wake and Stop share the worker's lock and condition variable,
 * while the table has a lock of its own.
 */
#include "engine/runtime/system/ZefThread.h"

#include "engine/platform/debug/PlatCrashReport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ZefWorkerThread
{
public:
    std::thread Thread;
    std::atomic<bool> Running{true};
    std::atomic<bool> StopRequested{false};
    std::mutex Lock;
    std::condition_variable Wake;
    bool WakeRequested = false; // under Lock: ZefThreadWake cuts the next or current sleep short
};

namespace {

ZefThreadRecord sRecords[kZefThreadRecordCount];
bool sInUse[kZefThreadRecordCount];
std::mutex sTableLock;

// A record that is not a table slot gives -1, and release and stop then leave the table alone.
int IndexOf(const ZefThreadRecord* record)
{
    for (uint32_t i = 0; i < kZefThreadRecordCount; ++i)
        if (record == &sRecords[i])
            return int(i);
    return -1;
}

} // namespace

ZefThreadRecord* ZefThreadAcquireRecord()
{
    std::lock_guard<std::mutex> guard(sTableLock);
    for (uint32_t i = 0; i < kZefThreadRecordCount; ++i) {
        if (!sInUse[i]) {
            sInUse[i] = true;
            sRecords[i] = ZefThreadRecord{nullptr, nullptr, nullptr};
            return &sRecords[i];
        }
    }
    return nullptr;
}

void ZefThreadReleaseRecord(ZefThreadRecord* record)
{
    std::lock_guard<std::mutex> guard(sTableLock);
    int index = IndexOf(record);
    if (index >= 0 && !sRecords[index].Thread)
        sInUse[index] = false;
}

ZefResult ZefThreadStart(ZefThreadRecord* record, ZefThreadFunction function)
{
    if (!record || !function)
        return E_INVALIDARG;
    if (record->Thread)
        return E_FAIL;
    ZefWorkerThread* worker = new ZefWorkerThread;
    // Set before the thread starts, because the function may at once poll for a stop or sleep
    // through this handle.
    record->Thread = worker;
    worker->Thread = std::thread([record, worker, function] {
        // An overflow of this thread's stack still leaves a crash report.
        PlatCoverThreadForCrashReport();
        function(record);
        {
            // Under the lock so a sleeping owner cannot miss the end.
            std::lock_guard<std::mutex> guard(worker->Lock);
            worker->Running = false;
        }
        worker->Wake.notify_all();
    });
    return S_OK;
}

bool ZefThreadIsRunning(const ZefThreadRecord* record)
{
    return record && record->Thread && record->Thread->Running.load();
}

bool ZefThreadStopRequested(const ZefThreadRecord* record)
{
    return record && record->Thread && record->Thread->StopRequested.load();
}

bool ZefThreadSleep(const ZefThreadRecord* record, uint32_t ms)
{
    if (!record || !record->Thread)
        return false;
    ZefWorkerThread* worker = record->Thread;
    // The condition is tested before waiting, so a wake or stop that came earlier ends this sleep
    // at once.
    std::unique_lock<std::mutex> lock(worker->Lock);
    (void)worker->Wake.wait_for(lock, std::chrono::milliseconds(ms),
                                [worker] { return worker->StopRequested.load() || worker->WakeRequested; });
    // Uses up the wake, so it shortens one sleep only.
    worker->WakeRequested = false;
    return !worker->StopRequested.load();
}

void ZefThreadWake(const ZefThreadRecord* record)
{
    if (!record || !record->Thread)
        return;
    ZefWorkerThread* worker = record->Thread;
    {
        std::lock_guard<std::mutex> lock(worker->Lock);
        worker->WakeRequested = true;
    }
    worker->Wake.notify_all();
}

ZefResult ZefThreadStop(ZefThreadRecord* record)
{
    if (!record)
        return E_INVALIDARG;
    ZefWorkerThread* worker = record->Thread;
    if (worker) {
        if (worker->Thread.get_id() == std::this_thread::get_id())
            return E_FAIL;
        {
            // Without the lock the flag could be set between the worker's test and its wait; the
            // notification would be lost and the worker would sleep out its full time.
            std::lock_guard<std::mutex> guard(worker->Lock);
            worker->StopRequested = true;
        }
        worker->Wake.notify_all();
        if (worker->Thread.joinable())
            worker->Thread.join();
        record->Thread = nullptr;
        // Must follow the join, as the thread uses the worker up to its last notify.
        delete worker;
    }
    // Taken only now, so that a worker can still acquire or release records while it is being
    // joined.
    std::lock_guard<std::mutex> guard(sTableLock);
    int index = IndexOf(record);
    if (index >= 0)
        sInUse[index] = false;
    return S_OK;
}
