/*
 * Runs a caller's routine on one platform thread record. Start fills the record and launches Body,
 * which hands the routine this object; the routine watches StopRequested or Sleep, and a
 * successful Stop forgets the record so that Start works again.
 */
#include "engine/sound/support/SoundThread.h"

#include "engine/runtime/system/ZefThread.h"

bool SoundThread::Start(const SoundThreadStartInfo& info)
{
    if (m_record || !info.Routine)
        return false;
    if (info.StackSize != 0 && info.StackSize < kDefaultStackSize)
        return false;
    ZefThreadRecord* record = ZefThreadAcquireRecord();
    if (!record)
        return false;
    m_info = info;
    record->Owner = this;
    record->Param = info.Param;
    // Set before the launch: the new thread may call StopRequested at once, and a null record
    // there reads as a stop.
    m_record = record;
    if (!ZefSucceeded(ZefThreadStart(record, &SoundThread::Body))) {
        ZefThreadReleaseRecord(record);
        m_record = nullptr;
        return false;
    }
    return true;
}

void SoundThread::Stop()
{
    if (!m_record)
        return;
    if (!ZefSucceeded(ZefThreadStop(m_record)))
        return; // asked from the thread itself: it cannot wait for itself
    m_record = nullptr;
}

bool SoundThread::StopRequested() const
{
    return !m_record || ZefThreadStopRequested(m_record);
}

bool SoundThread::Sleep(uint32_t ms) const
{
    return m_record && ZefThreadSleep(m_record, ms);
}

void SoundThread::Body(ZefThreadRecord* record)
{
    auto* thread = static_cast<SoundThread*>(record->Owner);
    thread->m_info.Routine(*thread, record->Param);
}
