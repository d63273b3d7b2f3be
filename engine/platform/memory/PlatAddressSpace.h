#pragma once
#include <cstddef>

// Address space taken from the system in one piece, for a heap that lays out its own blocks.

// Reserves bytes of readable, writable memory private to this process. Nothing is committed:
// the system backs each page when it is first touched. nullptr when the system refuses.
void* PlatReserveMemory(size_t bytes);
// Gives a region from PlatReserveMemory back; bytes is the size it was reserved with.
void PlatReleaseMemory(void* region, size_t bytes);
