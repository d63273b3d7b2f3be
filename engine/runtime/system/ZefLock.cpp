/*
 * Builds a std::mutex inside the lock's own byte array and passes each call on to it.
 */
#include "engine/runtime/system/ZefLock.h"

#include <mutex>
#include <new>

namespace {
std::mutex& MutexIn(unsigned char* storage)
{
    return *std::launder(reinterpret_cast<std::mutex*>(storage));
}
} // namespace

ZefLock::ZefLock()
{
    static_assert(sizeof(std::mutex) <= sizeof(m_storage), "the lock's storage holds a std::mutex");
    static_assert(alignof(std::mutex) <= 8, "the lock's storage is aligned for a std::mutex");
    new (m_storage) std::mutex();
}

ZefLock::~ZefLock()
{
    // Placement new made the mutex in raw storage, so its destructor must be called by hand.
    MutexIn(m_storage).~mutex();
}

void ZefLock::lock()
{
    MutexIn(m_storage).lock();
}

bool ZefLock::try_lock()
{
    return MutexIn(m_storage).try_lock();
}

void ZefLock::unlock()
{
    MutexIn(m_storage).unlock();
}
