#pragma once
// ZefStreamingCopy: copies bytes that nobody reads soon past the caches. A load larger than the
// last-level cache (ZefLastLevelCacheBytes) writes its arrays with non-temporal stores where the
// processor has them: the destination is not read in before it is written, and the objects the
// load is building are not pushed out of the caches by the arrays. Small runs and the unaligned
// head and tail go through memcpy.
//
//   ZefStreamingCopy(to, from, n);   // any number of times
//   ZefStreamingCopyFence();         // before another thread may see the bytes
#include <cstddef>

// Copies n bytes (the ranges must not overlap). The bytes are in order for the calling thread at
// once; for other threads only after ZefStreamingCopyFence.
void ZefStreamingCopy(void* to, const void* from, size_t n);
// Orders every streaming copy of the calling thread before its later stores.
void ZefStreamingCopyFence();
// The size of the processor's largest cache (the last level) in bytes; 0 when the system does
// not say. Writes that fit in it are cheaper through it than past it.
size_t ZefLastLevelCacheBytes();
