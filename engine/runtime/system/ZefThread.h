#pragma once
// Worker threads of the engine's background services. A worker is asked to stop and is
// joined; it polls ZefThreadStopRequested (or sleeps with ZefThreadSleep) and returns.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class ZefWorkerThread;

// One slot of the program-wide table. Owner and Param belong to the code that starts the
// thread; Thread is the handle, null while no thread runs on the record.
struct ZefThreadRecord
{
    void* Owner;
    void* Param;
    ZefWorkerThread* Thread;
};

constexpr uint32_t kZefThreadRecordCount = 32;

using ZefThreadFunction = void (*)(ZefThreadRecord* record);

// Takes the first free record of the table and marks it in use (null when all are taken).
ZefThreadRecord* ZefThreadAcquireRecord();
// Gives back a record whose thread has been stopped (or never started).
void ZefThreadReleaseRecord(ZefThreadRecord* record);

// Starts function on a new thread bound to the record; E_FAIL when a thread still runs on it.
ZefResult ZefThreadStart(ZefThreadRecord* record, ZefThreadFunction function);
// False without a handle; true until the thread function has returned.
bool ZefThreadIsRunning(const ZefThreadRecord* record);
// For the worker itself: true once its owner wants it to end.
bool ZefThreadStopRequested(const ZefThreadRecord* record);
// For the worker itself: waits up to ms milliseconds; returns false early when a stop is requested.
bool ZefThreadSleep(const ZefThreadRecord* record, uint32_t ms);
// For the owner: ends the worker's current sleep at once (or its next one, when it is awake).
void ZefThreadWake(const ZefThreadRecord* record);
// Asks the thread to stop, joins it, closes the handle and marks the record free.
// E_FAIL when called from the worker itself (it cannot join itself).
ZefResult ZefThreadStop(ZefThreadRecord* record);
