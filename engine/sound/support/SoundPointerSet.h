#pragma once
// A set of pointers whose insertion fills the first empty slot and whose removal leaves the slot
// empty, so members keep their slots while others come and go. A cursor makes walking the members
// by index cost one step each.
#include <cstdint>

class SoundPointerSet
{
public:
    explicit SoundPointerSet(int32_t growth = 16);
    ~SoundPointerSet();
    SoundPointerSet(const SoundPointerSet&) = delete;
    SoundPointerSet& operator=(const SoundPointerSet&) = delete;

    // False when the set could not grow; a member already present is not added twice.
    bool Insert(void* element);
    bool Remove(const void* element);
    bool Contains(const void* element) const;
    void Clear();

    int32_t Count() const { return m_count; }
    // The member of the given rank (0 .. Count-1) in slot order, none past the end.
    void* MemberAt(int32_t rank);

private:
    int32_t m_count = 0;
    int32_t m_capacity = 0;
    int32_t m_growth;
    void** m_slots = nullptr;
    int32_t m_cursorRank = -1;
    int32_t m_cursorSlot = -1;
};
