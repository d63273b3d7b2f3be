#include "engine/runtime/memory/ZefHeapLock.h"

// No spinning first: the heap is shared by threads that each keep it busy in bursts, and a
// waiter that spins only burns the time the holder needs on a busy machine.
void ZefHeapLock::LockContended()
{
    // Mark the lock as wanted before sleeping, so the holder's unlock wakes a sleeper.
    while (m_state.exchange(2, std::memory_order_acquire) != 0)
        m_state.wait(2, std::memory_order_relaxed);
}
