#pragma once
// Intrusive lists of the runtime core's pools: a used list and a free list of elements that start
// with a list node, with their counts; a free count of -1 means the list has no pool (elements are
// made and destroyed one by one).
#include <cstdint>

struct SoundListNode
{
    SoundListNode* Previous = nullptr;
    SoundListNode* Next = nullptr;
};

class SoundPoolList
{
public:
    void PushUsed(SoundListNode* node);
    void UnlinkUsed(SoundListNode* node);
    void PushFree(SoundListNode* node);
    // The first free element (unlinked), none when the free list is empty.
    SoundListNode* PopFree();
    SoundListNode* FirstUsed() const { return m_used; }
    int32_t UsedCount() const { return m_usedCount; }
    int32_t FreeCount() const { return m_freeCount; }
    bool HasPool() const { return m_freeCount >= 0; }
    // Forgets every element: the caller owns their memory. The list has no pool afterwards.
    void Reset();
    // Makes the list a pool (free count 0).
    void MakePool() { m_freeCount = 0; }

private:
    SoundListNode* m_used = nullptr;
    SoundListNode* m_free = nullptr;
    int32_t m_freeCount = -1;
    int32_t m_usedCount = 0;
};
