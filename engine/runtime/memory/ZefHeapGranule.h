#pragma once
// Both heaps hand out memory in 16-byte granules: every block size is rounded up to one.
#include <cstddef>

constexpr size_t ZefRoundUp16(size_t n)
{
    return (n + 15) & ~size_t(15);
}
