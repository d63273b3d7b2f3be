#pragma once
// Which team of an allied group leads it in the next game. Each game moves the lead on to the
// group's next team in slot order, so every team of the group leads in turn.
#include <cstdint>

// previous: the slot that led the group last game, -1 when none was chosen yet (then the draw
// picks the lead among the group's teams). slotGroup: each slot's group, -1 for a slot without
// Gribs. Returns the new lead's slot, or -1 when the group has no team.
int32_t NextGroupLead(int32_t previous, uint32_t group, const int32_t* slotGroup, uint32_t slots, uint32_t (*draw)());
