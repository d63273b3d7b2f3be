#include "code/brantle/flow/GroupLeadRotation.h"

int32_t NextGroupLead(int32_t previous, uint32_t group, const int32_t* slotGroup, uint32_t slots, uint32_t (*draw)())
{
    uint32_t count = 0, previousPosition = slots;
    for (uint32_t t = 0; t < slots; ++t) {
        if (slotGroup[t] != int32_t(group))
            continue;
        if (int32_t(t) == previous)
            previousPosition = count;
        ++count;
    }
    if (count == 0)
        return -1;
    // The stored lead is a slot, not a place in the group: step on from where that slot stands.
    // A stored value naming no team of the group (the teams changed) steps on as a place.
    uint32_t position = 0;
    if (previous == -1)
        position = draw() % count;
    else if (previousPosition < slots)
        position = (previousPosition + 1) % count;
    else
        position = uint32_t(previous + 1) % count;
    for (uint32_t t = 0, seen = 0; t < slots; ++t)
        if (slotGroup[t] == int32_t(group) && seen++ == position)
            return int32_t(t);
    return -1;
}
