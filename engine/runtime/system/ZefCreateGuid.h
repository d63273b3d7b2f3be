#pragma once
// Version-1 GUIDs for new object instances: 60-bit time stamp, clock sequence, node.
#include "engine/runtime/base/ZefTypes.h"

ZefResult ZefCreateGuid(ZefGuid* out);

// The clock the time stamps are read from, in microseconds since 1970-01-01 UTC; null restores
// the system clock. Lets tests hold time still or step it back.
using ZefGuidClock = uint64_t (*)();
void ZefSetGuidClock(ZefGuidClock clock);
