/*
 * Moves nodes between a doubly linked used list and a singly linked free list, keeping both counts
 * in step. PopFree followed by PushUsed hands an element out, and UnlinkUsed followed by PushFree
 * takes it back; no memory is allocated here.
 */
#include "engine/sound/support/SoundPoolList.h"

void SoundPoolList::PushUsed(SoundListNode* node)
{
    node->Previous = nullptr;
    node->Next = m_used;
    if (m_used)
        m_used->Previous = node;
    m_used = node;
    ++m_usedCount;
}

void SoundPoolList::UnlinkUsed(SoundListNode* node)
{
    // A node with no predecessor that is not the head is not in the list, so the count stays
    // untouched.
    if (node->Previous)
        node->Previous->Next = node->Next;
    else if (m_used == node)
        m_used = node->Next;
    else
        return;
    if (node->Next)
        node->Next->Previous = node->Previous;
    // Cleared links let a second unlink of this node return early.
    node->Previous = nullptr;
    node->Next = nullptr;
    --m_usedCount;
}

void SoundPoolList::PushFree(SoundListNode* node)
{
    node->Previous = nullptr;
    node->Next = m_free;
    m_free = node;
    ++m_freeCount;
}

SoundListNode* SoundPoolList::PopFree()
{
    SoundListNode* node = m_free;
    if (!node)
        return nullptr;
    m_free = node->Next;
    node->Next = nullptr;
    --m_freeCount;
    return node;
}

void SoundPoolList::Reset()
{
    m_used = nullptr;
    m_free = nullptr;
    m_freeCount = -1;
    m_usedCount = 0;
}
