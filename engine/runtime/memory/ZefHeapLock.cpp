#include "engine/runtime/memory/ZefHeapLock.h"

namespace {

// About a microsecond of spinning: the heap's critical sections are a few list operations
// long, so a holder on another core usually lets go within it.
constexpr int kSpins = 100;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace

void ZefHeapLock::LockContended()
{
    for (int i = 0; i < kSpins; ++i) {
        CpuRelax();
        uint32_t expected = 0;
        if (m_state.load(std::memory_order_relaxed) == 0 &&
            m_state.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    // Mark the lock as wanted before sleeping, so the holder's unlock wakes a sleeper.
    while (m_state.exchange(2, std::memory_order_acquire) != 0)
        m_state.wait(2, std::memory_order_relaxed);
}
