/*
 * Collects new instances of a class on a thread-local stack of batches, each with its own doubly
 * linked chain, and Join splices that chain into the class's list. Batches must end in reverse
 * order of creation, since the destructor puts back the outer one.
 */
#include "engine/runtime/object/ZefInstanceBatch.h"

#include "engine/runtime/object/ZefClass.h"
#include "engine/runtime/object/ZefObjectBase.h"

#include <mutex>

namespace {
thread_local ZefInstanceBatch* t_instanceBatch = nullptr;
} // namespace

ZefInstanceBatch::ZefInstanceBatch(ZefClass* cls) : m_class(cls), m_outer(t_instanceBatch)
{
    t_instanceBatch = this;
}

ZefInstanceBatch::~ZefInstanceBatch()
{
    Join();
    t_instanceBatch = m_outer;
}

ZefInstanceBatch* ZefInstanceBatch::Find(const ZefClass* cls)
{
    for (ZefInstanceBatch* b = t_instanceBatch; b != nullptr; b = b->m_outer)
        if (b->m_class == cls)
            return b;
    return nullptr;
}

void ZefInstanceBatch::Add(ZefObjectBase* object)
{
    object->m_prevInstance = nullptr;
    object->m_nextInstance = m_first;
    if (m_first)
        m_first->m_prevInstance = object;
    else
        m_last = object;
    m_first = object;
    ++m_count;
}

void ZefInstanceBatch::Join()
{
    if (m_first == nullptr || m_class == nullptr)
        return;
    {
        std::lock_guard<ZefLock> lock(m_class->m_instanceLock);
        // Only the ends are relinked, however long the chain: pending C, B, A before a list Y, X
        // gives C, B, A, Y, X.
        m_last->m_nextInstance = m_class->m_instances;
        if (m_class->m_instances)
            m_class->m_instances->m_prevInstance = m_last;
        m_class->m_instances = m_first;
        __atomic_fetch_add(&m_class->m_liveCount, m_count, __ATOMIC_RELAXED);
    }
    m_first = m_last = nullptr;
    m_count = 0;
}
