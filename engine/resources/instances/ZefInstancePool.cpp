#include "engine/resources/instances/ZefInstancePool.h"

ZefResult ZefInstancePool::Resize(uint32_t count)
{
    if (m_Free.size() < m_Capacity)
        return E_FAIL;
    if (count > 0xFFFF)
        return E_INVALIDARG;
    if (count == m_Capacity && !m_RebuildAtSameSize)
        return S_OK;
    FreeAll();
    m_Free.clear();
    m_Capacity = 0;
    m_FirstBuilt = 0;
    if (count == 0)
        return S_OK;
    Allocate(count);
    m_Free.reserve(count);
    m_Capacity = uint16_t(count);
    m_FirstBuilt = uint16_t(count);
    for (uint32_t i = 0; i < count; ++i)
        m_Free.push_back(uint16_t(i));
    return S_OK;
}

XGraphicalInstanceCore* ZefInstancePool::Take()
{
    if (m_Free.empty())
        return nullptr;
    const uint16_t index = m_Free.back();
    m_Free.pop_back();
    // The stack reaches an index below the built ones only once all above it were handed out:
    // it is the next one down. The loop keeps every instance from index up built regardless.
    while (m_FirstBuilt > index) {
        const uint16_t next = uint16_t(m_FirstBuilt - 1);
        Build(next);
        // Cannot fail.
        (void)Instance(next)->SetPoolIndex(next);
        m_FirstBuilt = next;
    }
    return Instance(index);
}

void ZefInstancePool::Return(XGraphicalInstanceCore* instance)
{
    m_Free.push_back(instance->GetPoolIndex());
}
