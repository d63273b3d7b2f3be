#include "engine/sound/support/SoundStreamingService.h"

#include "engine/runtime/base/ZefReportError.h"
#include "engine/runtime/system/ZefThread.h"

namespace {
constexpr uint32_t kStepMs = 10;
// With every stream's buffers full the next block falls due no sooner than a block's playing time
// (a tenth of a second and more at the block sizes in use): a check every 40 ms keeps well ahead of
// it without waking a hundred times a second for nothing.
constexpr uint32_t kFullStepMs = 40;
constexpr uint32_t kIdleSleepMs = 1000;
} // namespace

SoundStreamingService::SoundStreamingService() : m_streams(16) {}

SoundStreamingService::~SoundStreamingService()
{
    Stop();
}

void SoundStreamingService::TakeSettings(const SoundStreamSettings& settings)
{
    m_settings = settings;
    if (m_settings.BlocksPerStream < 2)
        m_settings.BlocksPerStream = 2;
    if (m_settings.BufferCount < 2)
        m_settings.BufferCount = 2;
    if (m_settings.BlockSize < 16)
        m_settings.BlockSize = 16;
}

bool SoundStreamingService::Start(int32_t stackSize, int32_t priority)
{
    (void)priority; // the platform's threads run at one priority
    if (m_active)
        return false;
    if (stackSize != 0 && stackSize < kDefaultStackSize)
        return false;
    m_thread = ZefThreadAcquireRecord();
    if (!m_thread) {
        ZefReportError("sound: no thread record left for the streaming thread\n");
        return false;
    }
    m_thread->Owner = this;
    m_suspended.store(true);
    m_suspendRequested = false;
    if (ZefFailed(ZefThreadStart(m_thread, &SoundStreamingService::ThreadBody))) {
        ZefThreadReleaseRecord(m_thread);
        m_thread = nullptr;
        ZefReportError("sound: the streaming thread could not be started\n");
        return false;
    }
    m_active = true;
    return true;
}

void SoundStreamingService::Stop()
{
    if (m_thread) {
        // The thread takes the lock for each step: it is stopped without holding it.
        m_suspended.store(true);
        (void)ZefThreadStop(m_thread); // only fails on the worker itself, which never calls Stop
        m_thread = nullptr;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    while (m_streams.Count() > 0)
        Unregister(static_cast<SoundStreamReader*>(m_streams.At(m_streams.Count() - 1)));
    m_current = nullptr;
    m_active = false;
}

bool SoundStreamingService::HasThread() const
{
    return m_thread != nullptr && ZefThreadIsRunning(m_thread);
}

bool SoundStreamingService::Register(SoundStreamReader* stream)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (!m_streams.Append(stream))
        return false;
    m_hadRoom.store(true);
    if (m_streams.Count() == 1) {
        m_suspended.store(false);
        // The thread sleeps long while nothing streams: the first stream wakes it.
        if (m_thread != nullptr)
            ZefThreadWake(m_thread);
    }
    m_suspendRequested = false;
    return true;
}

void SoundStreamingService::Unregister(SoundStreamReader* stream)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    int32_t at = m_streams.IndexOf(stream);
    if (at < 0)
        return;
    m_streams.RemoveAt(at);
    if (m_current == stream)
        m_current = nullptr;
    if (m_streams.Count() == 0)
        m_suspendRequested = true;
}

bool SoundStreamingService::Housekeeping()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_suspendRequested) {
        m_suspended.store(true);
        m_suspendRequested = false;
    }
    return true;
}

SoundStreamReader* SoundStreamingService::ChooseStream()
{
    if (m_current && m_current->HasRoom())
        return m_current;
    m_current = nullptr;
    for (int32_t i = 0; i < m_streams.Count(); ++i) {
        auto* stream = static_cast<SoundStreamReader*>(m_streams.At(i));
        if (stream->HasRoom()) {
            m_current = stream;
            break;
        }
    }
    return m_current;
}

void SoundStreamingService::Step()
{
    SoundStreamReader* stream = ChooseStream();
    m_hadRoom.store(stream != nullptr);
    if (!stream)
        return;
    bool busy = true;
    m_busy.store(true);
    if (m_settings.Callback)
        busy = m_settings.Callback(1, m_settings.CallbackWord);
    if (busy) {
        if (!stream->ReadBlock())
            m_current = nullptr;
        if (m_settings.Callback)
            (void)m_settings.Callback(0, m_settings.CallbackWord); // the closing call answers nothing
    }
    m_busy.store(false);
}

void SoundStreamingService::ThreadStep()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    Step();
}

void SoundStreamingService::ThreadBody(ZefThreadRecord* record)
{
    auto* service = static_cast<SoundStreamingService*>(record->Owner);
    while (!ZefThreadStopRequested(record)) {
        const bool suspended = service->m_suspended.load();
        if (!suspended)
            service->ThreadStep();
        // A step every 10 ms while streams take blocks, every 40 ms while their buffers are full;
        // with none, a long sleep that Register cuts short.
        const uint32_t sleepMs = suspended ? kIdleSleepMs : service->m_hadRoom.load() ? kStepMs : kFullStepMs;
        if (!ZefThreadSleep(record, sleepMs))
            break;
    }
}
