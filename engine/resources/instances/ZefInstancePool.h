#pragma once
// The pool of one resource kind: instances built once when the pool is sized and handed out
// and taken back by index. The free stack starts as 0, 1, ..., n-1 and is taken from the top,
// so the highest index goes first and a released instance is the next one handed out.
#include "engine/resources/instances/XGraphicalInstanceCore.h"

#include <memory>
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
    XGraphicalInstanceCore* At(uint32_t index) const { return index < m_Capacity ? Instance(index) : nullptr; }

protected:
    explicit ZefInstancePool(bool rebuildAtSameSize) : m_RebuildAtSameSize(rebuildAtSameSize) {}
    virtual void Allocate(uint32_t count) = 0;
    virtual void FreeAll() = 0;
    virtual XGraphicalInstanceCore* Instance(uint32_t index) const = 0;

private:
    uint16_t m_Capacity = 0;
    std::vector<uint16_t> m_Free;
    bool m_RebuildAtSameSize;
};

template <class T> class ZefInstancePoolOf final : public ZefInstancePool
{
public:
    explicit ZefInstancePoolOf(bool rebuildAtSameSize = false) : ZefInstancePool(rebuildAtSameSize) {}
    ~ZefInstancePoolOf() override { FreeAll(); }

protected:
    void Allocate(uint32_t count) override { m_Instances.reset(new T[count]); }
    void FreeAll() override { m_Instances.reset(); }
    XGraphicalInstanceCore* Instance(uint32_t index) const override { return &m_Instances[index]; }

private:
    std::unique_ptr<T[]> m_Instances;
};
