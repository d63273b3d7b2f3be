#pragma once
// A growable array of pointers in object-hook memory: grows by a fixed step of zeroed slots. When
// it owns its elements, clearing destroys them through the destroy function it was given.
#include <cstdint>

class SoundPointerArray
{
public:
    using DestroyFn = void (*)(void* element);

    explicit SoundPointerArray(int32_t growth = 16, DestroyFn destroyOwned = nullptr);
    ~SoundPointerArray() { Clear(); }
    SoundPointerArray(const SoundPointerArray&) = delete;
    SoundPointerArray& operator=(const SoundPointerArray&) = delete;

    // False when the array could not grow.
    bool Append(void* element);
    void RemoveAt(int32_t index);
    // Index of element, -1 when absent.
    int32_t IndexOf(const void* element) const;
    void Clear();

    int32_t Count() const { return m_count; }
    int32_t Capacity() const { return m_capacity; }
    void* At(int32_t index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }

private:
    DestroyFn m_destroy;
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growth;
    void** m_items = nullptr;
};
