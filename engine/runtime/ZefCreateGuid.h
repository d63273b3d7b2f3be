#pragma once
// Version-1 GUIDs for new object instances: 60-bit time stamp, clock sequence, node.
#include "engine/runtime/ZefTypes.h"

ZefResult ZefCreateGuid(ZefGuid* out);
