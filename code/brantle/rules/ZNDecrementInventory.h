#pragma once
// Using up one item of a Grib's weapon or utility: its allied group's, its team's and its own
// inventory together hold what the Grib may use. Nothing is taken while any of the three holds
// the item unlimited (255); otherwise one comes from the first that holds a count (1 to 254),
// in the order allied group, team, Grib, written through the record caches so the records'
// hooks run. Main thread only.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

constexpr int32_t kActiveGribSlot = -1;

// Grib slot kActiveGribSlot means the Grib named by "ActiveGribIndex". S_OK when one was taken
// or the item is unlimited; S_FALSE, with a line in the information log, when none of the three
// holds any; E_FAIL, with a log line, when the Grib or its team has no record.
ZefResult ZNDecrementInventory(uint32_t id, int32_t grib);
