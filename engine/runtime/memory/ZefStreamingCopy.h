#pragma once
// ZefStreamingCopy: copies bytes that nobody reads soon past the caches. A load of many megabytes
// writes its arrays with non-temporal stores where the processor has them: the destination is not
// read in before it is written, and the objects the load is building are not pushed out of the
// caches by the arrays. Small runs and the unaligned head and tail go through memcpy.
//
//   ZefStreamingCopy(to, from, n);   // any number of times
//   ZefStreamingCopyFence();         // before another thread may see the bytes
#include <cstddef>

// Copies n bytes (the ranges must not overlap). The bytes are in order for the calling thread at
// once; for other threads only after ZefStreamingCopyFence.
void ZefStreamingCopy(void* to, const void* from, size_t n);
// Orders every streaming copy of the calling thread before its later stores.
void ZefStreamingCopyFence();
