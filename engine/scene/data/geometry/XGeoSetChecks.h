#pragma once
// Checks of geometry read from files: the primitives of a set may use only vertices and
// indices its arrays hold, and parallel per-item arrays must cover every item. A set that
// fails is refused (E_FAIL and one log line) before any renderer reads past an array.
#include "engine/runtime/base/ZefTypes.h"

#include <cstdint>

class XContainer;
class XGeoSet;
class XIndexArray;

// Logs "<class>: <why>; the set is refused" and answers E_FAIL.
ZefResult ZefReportBadSet(const XContainer* set, const char* why);
// An optional parallel array: empty, or an entry for each of n items.
inline bool ZefParallelArrayFits(uint32_t count, uint32_t n)
{
    return count == 0 || count >= n;
}
// Sum of the first primitives lengths; false when the array has fewer entries.
bool ZefSumLengths(const uint16_t* lengths, uint32_t count, uint32_t primitives, uint64_t* total);
// The set's vertex sets hold at least used vertices (empty sets are valid: not drawn).
ZefResult ZefCheckVertexSets(const XGeoSet* set, uint64_t used);
// The index array holds at least used indices and every one of them selects a vertex the
// vertex sets hold. A set without an index array draws nothing and passes.
ZefResult ZefCheckIndexedSets(const XGeoSet* set, const XIndexArray* indices, uint64_t used);
