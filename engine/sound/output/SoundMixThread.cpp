/*
 * Repeats one mixing step on a thread of its own: Start stores the step, its word and the period,
 * then Body alternates step and sleep until stopped.
 */
#include "engine/sound/output/SoundMixThread.h"

bool SoundMixThread::Start(SoundMixStep step, uintptr_t word, uint32_t periodMs)
{
    if (!step || m_thread.IsRunning())
        return false;
    // Set before the thread starts, because Body reads these fields without a lock.
    m_step = step;
    m_word = word;
    m_period = periodMs == 0 ? kDefaultPeriodMs : (periodMs > 1000 ? 1000 : periodMs);
    m_steps = 0;
    SoundThreadStartInfo info;
    info.Routine = &SoundMixThread::Body;
    info.Param = this;
    return m_thread.Start(info);
}

void SoundMixThread::Body(SoundThread& thread, void* param)
{
    auto* self = static_cast<SoundMixThread*>(param);
    while (!thread.StopRequested()) {
        self->m_step(self->m_word);
        self->m_steps.fetch_add(1);
        if (!thread.Sleep(self->m_period))
            break;
    }
}
