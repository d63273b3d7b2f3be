#pragma once
#include <cstddef>

// Address space taken from the system in one piece, for a heap that lays out its own blocks.

// Reserves bytes of readable, writable memory private to this process. Nothing is committed:
// the system backs each page when it is first touched, with large (2 MB) pages where it offers
// them. nullptr when the system refuses.
void* PlatReserveMemory(size_t bytes);
// The same, starting at a multiple of alignment (a power of two). nullptr when the system refuses.
void* PlatReserveAlignedMemory(size_t bytes, size_t alignment);
// Backs the last large page's worth of a region from PlatReserveMemory with small pages: for a
// region whose far end holds a few bytes for long (a heap's end fence), so that touching them
// does not take, and clear, a whole large page.
void PlatUseSmallPagesAtEnd(void* region, size_t bytes);
// Backs the pages a range lies on (rounded out to whole pages) now, in one call, where touching
// them one by one would take a fault each: for memory about to be written densely. Only advice;
// the range must be writable memory of this process.
void PlatPrefaultMemory(void* start, size_t bytes);
// Gives a region from PlatReserveMemory or PlatReserveAlignedMemory back; bytes is the size it
// was reserved with.
void PlatReleaseMemory(void* region, size_t bytes);
// Hands the pages of a range inside a region back to the system; they read as zero when next used.
void PlatDiscardMemory(void* start, size_t bytes);
// The size of the processor's last-level data cache in bytes (level 3, else level 2) as the
// system reports it; 0 when it does not say.
size_t PlatLastLevelCacheBytes();
