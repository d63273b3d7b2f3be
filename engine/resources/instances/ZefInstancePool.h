#pragma once
// The pool of one resource kind: instances handed out and taken back by index. The free stack
// starts as 0, 1, ..., n-1 and is taken from the top, so the highest index goes first and a
// released instance is the next one handed out. The pool's storage is taken when it is sized,
// but an instance is built only when it is first handed out: the instances from the lowest one
// handed out so far up to the capacity are built, the rest is storage never touched (a pool is
// sized for the busiest scene; most matches use a fraction of it).
#include "engine/resources/instances/XGraphicalInstanceCore.h"

#include <memory>
#include <new>
#include <vector>

class ZefInstancePool
{
public:
    virtual ~ZefInstancePool() = default;
    // E_FAIL while any instance is handed out; the same size keeps the instances unless the
    // kind always rebuilds.
    ZefResult Resize(uint32_t count);
    uint16_t GetCapacity() const { return m_Capacity; }
    uint16_t GetFreeCount() const { return uint16_t(m_Free.size()); }
    // The instance at the top of the free stack, taken off it; null when none is free.
    XGraphicalInstanceCore* Take();
    // Back on the free stack (the instance's own pool index).
    void Return(XGraphicalInstanceCore* instance);
    // The instance at index; null past the capacity and for one never handed out (it is free).
    XGraphicalInstanceCore* At(uint32_t index) const
    {
        return index < m_Capacity && index >= m_FirstBuilt ? Instance(index) : nullptr;
    }

protected:
    explicit ZefInstancePool(bool rebuildAtSameSize) : m_RebuildAtSameSize(rebuildAtSameSize) {}
    // Storage for count instances, none built.
    virtual void Allocate(uint32_t count) = 0;
    virtual void Build(uint32_t index) = 0;
    // Takes down the built instances and gives the storage back (before the capacity changes).
    virtual void FreeAll() = 0;
    virtual XGraphicalInstanceCore* Instance(uint32_t index) const = 0;
    uint32_t FirstBuilt() const { return m_FirstBuilt; }

private:
    uint16_t m_Capacity = 0;
    uint16_t m_FirstBuilt = 0; // instances from here up to the capacity are built
    std::vector<uint16_t> m_Free;
    bool m_RebuildAtSameSize;
};

template <class T> class ZefInstancePoolOf final : public ZefInstancePool
{
public:
    explicit ZefInstancePoolOf(bool rebuildAtSameSize = false) : ZefInstancePool(rebuildAtSameSize) {}
    ~ZefInstancePoolOf() override { FreeAll(); }

protected:
    void Allocate(uint32_t count) override { m_Instances = std::allocator<T>().allocate(count); }
    void Build(uint32_t index) override { ::new (static_cast<void*>(m_Instances + index)) T; }
    void FreeAll() override
    {
        if (m_Instances == nullptr)
            return;
        // Last first, as an array is taken down.
        for (uint32_t i = GetCapacity(); i > FirstBuilt(); --i)
            std::destroy_at(m_Instances + (i - 1));
        std::allocator<T>().deallocate(m_Instances, GetCapacity());
        m_Instances = nullptr;
    }
    XGraphicalInstanceCore* Instance(uint32_t index) const override { return m_Instances + index; }

private:
    T* m_Instances = nullptr;
};
