#pragma once
// SlotBitmap: which slots of a shared array are in use, one bit per slot (bit i of word i / 32),
// with a lowest-clear and a lowest-set hint. The hints are lower bounds that the searches move
// up; setting or clearing a bit below a hint moves that hint down, so searches never miss a slot.
#include <cstddef>
#include <cstdint>
#include <vector>

class SlotBitmap
{
public:
    // Slots past the count are ignored.
    void Set(uint32_t index, bool value);
    bool Get(uint32_t index) const;
    // Adds one slot holding value; answers its index.
    uint32_t Append(bool value);
    // The lowest slot holding value, or -1 (and the hint for that value becomes -1).
    int32_t FindFirst(bool value);
    uint32_t GetCount() const { return m_Count; }

private:
    std::vector<uint32_t> m_Words;
    uint32_t m_Count = 0;
    int32_t m_LowestClear = 0;
    int32_t m_LowestSet = 0;
};
