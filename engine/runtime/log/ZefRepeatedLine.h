#pragma once
// A line that a peer or a script can make repeat at will is logged once for its cause, then
// again only at the 10th, 100th, 1,000th, ... repeat with the count so far: a flood of a million
// leaves seven lines, and the count still shows how large it was.
#include <cstdint>

// Counts one more occurrence; true when this one is logged (the first, then each power of ten).
inline bool ZefCountRepeatedLine(uint64_t* count)
{
    const uint64_t n = ++*count;
    uint64_t mark = 1;
    while (mark < n && mark <= UINT64_MAX / 10)
        mark *= 10;
    return mark == n;
}
