#pragma once
// The engine heap's one lock. Almost every acquisition is uncontended, so the common paths
// are inline: while the process has a single thread, taking and giving back the lock are
// plain stores (there is nobody to exclude); otherwise one compare-exchange takes it and one
// exchange gives it back. A thread that finds it taken sleeps until the holder lets go.
//
// States: 0 free, 1 taken, 2 taken with a thread that may be sleeping on it.
#include "engine/platform/thread/PlatSingleThreaded.h"

#include <atomic>
#include <cstdint>

class ZefHeapLock
{
public:
    ZefHeapLock() : m_singleThreaded(PlatSingleThreadedFlag()) {}
    ZefHeapLock(const ZefHeapLock&) = delete;
    ZefHeapLock& operator=(const ZefHeapLock&) = delete;

    void lock()
    {
        if (*m_singleThreaded) {
            m_state.store(1, std::memory_order_relaxed);
            return;
        }
        uint32_t expected = 0;
        if (m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            [[likely]]
            return;
        LockContended();
    }

    void unlock()
    {
        if (*m_singleThreaded) {
            m_state.store(0, std::memory_order_relaxed);
            return;
        }
        if (m_state.exchange(0, std::memory_order_release) == 2) [[unlikely]]
            m_state.notify_one();
    }

private:
    void LockContended();

    const char* m_singleThreaded;
    std::atomic<uint32_t> m_state{0};
};
