/*
 * Keeps one bit per slot in 32-bit words and finds the lowest slot of either value, starting from
 * a hint that Set lowers and FindFirst raises.
 */
#include "engine/resources/instances/SlotBitmap.h"

void SlotBitmap::Set(uint32_t index, bool value)
{
    if (index >= m_Count)
        return;
    const uint32_t bit = 1u << (index & 31);
    int32_t& hint = value ? m_LowestSet : m_LowestClear;
    if (value)
        m_Words[index / 32] |= bit;
    else
        m_Words[index / 32] &= ~bit;
    // Only the hint for the new value can become too high; the other one remains a valid lower
    // bound.
    if (hint < 0 || int32_t(index) < hint)
        hint = int32_t(index);
}

bool SlotBitmap::Get(uint32_t index) const
{
    return index < m_Count && (m_Words[index / 32] & (1u << (index & 31))) != 0;
}

uint32_t SlotBitmap::Append(bool value)
{
    // A new word is needed when the count reaches a multiple of 32: slot 32 is the first in word
    // 1.
    if (m_Words.size() < size_t(m_Count / 32 + 1))
        m_Words.push_back(0);
    const uint32_t index = m_Count++;
    Set(index, value);
    return index;
}

int32_t SlotBitmap::FindFirst(bool value)
{
    int32_t& hint = value ? m_LowestSet : m_LowestClear;
    if (m_Count == 0)
        return -1;
    if (hint >= 0 && uint32_t(hint) < m_Count && Get(uint32_t(hint)) == value)
        return hint;
    // A hint of -1 means nothing was found since the last change below it: search from the start.
    uint32_t i = hint < 0 ? 0 : uint32_t(hint) + 1;
    // A word equal to skip has no slot of the wanted value, so all 32 are passed at once.
    const uint32_t skip = value ? 0u : ~0u;
    while (i < m_Count) {
        if ((i & 31) == 0 && m_Words[i / 32] == skip) {
            i += 32;
            continue;
        }
        if (Get(i) == value) {
            hint = int32_t(i);
            return hint;
        }
        ++i;
    }
    hint = -1;
    return -1;
}
